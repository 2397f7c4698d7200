#pragma once

#include <functional>

class DataLayerException;
class QObject;

// Something that owes a client an answer: a request's handler. When the database fails in the middle of its work
// (a DataLayerException, a full disk say), the open transaction is rolled back, so that nothing of the work stays
// stored, and the answerer gives its failure answer instead of leaving the client waiting.
class FailureAnswerer
{
public:
    virtual ~FailureAnswerer();

    // Answers the failure, once; later calls do nothing.
    virtual void answerStorageFailure(const DataLayerException &exception) = 0;

    // Runs work; when it throws DataLayerException, rolls the open transaction back and has the answerer answer.
    static void guard(FailureAnswerer *answerer, const std::function<void()> &work);
    // For an exception that reached the event dispatch: rolls the open transaction back and has the answerer
    // behind the event's receiver (the receiver itself or its nearest ancestor that is one) answer. false when
    // there is none; the caller then logs the exception.
    static bool answerFor(QObject *receiver, const DataLayerException &exception);
};
