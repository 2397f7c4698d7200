#pragma once

#include <QPointer>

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

    // Asked before a continuation of the answerer's work runs (a pool result, a held step, a retry after a wait):
    // whether it may go on. One that may not has answered its request already, or answers it here, and the
    // continuation is skipped; whatever it holds is let go by its owner's end, never by the skipped step. By
    // default every continuation goes on.
    virtual bool admitsContinuation() { return true; }
    // The one question a continuation delivered to context asks before it runs: whether the answerer behind
    // context (context itself or its nearest ancestor that is one) admits it; true when there is none (a shared
    // worker's result, which is not one request's). A database failure in the question answers that request's
    // failure, and the continuation does not go on.
    static bool continuationAdmitted(QObject *context);

    // Runs work; when it throws DataLayerException, rolls the open transaction back and has the answerer answer.
    // While it runs, the answerer is the one in charge (see inCharge).
    static void guard(FailureAnswerer *answerer, const std::function<void()> &work);

    // The answerer whose request's work runs now on this thread, or null: the one whose guard runs, or the one that
    // started the work a continuation finishes (a pool result, see Scope). A continuation keeps it, so that a
    // failure in it answers the request that started it, whatever object it is delivered to.
    static QObject *inCharge();
    // Makes answerer (a QObject that is a FailureAnswerer, or null) the one in charge while it lives.
    class Scope
    {
    public:
        explicit Scope(QObject *answerer);
        ~Scope();
        Scope(const Scope &) = delete;
        Scope &operator=(const Scope &) = delete;

    private:
        QPointer<QObject> m_previous;
    };
    // For an exception that reached the event dispatch: rolls the open transaction back and has the answerer
    // behind the event's receiver (the receiver itself or its nearest ancestor that is one) answer. false when
    // there is none; the caller then logs the exception.
    static bool answerFor(QObject *receiver, const DataLayerException &exception);
    // For a continuation that threw: as answerFor the context it was delivered to, else the answerer that started
    // it (startedBy, which may be gone). false when neither is left.
    static bool answerFor(QObject *context, QObject *startedBy, const DataLayerException &exception);
};
