/*
 * Brings a DataLayerException to the object that owes the reply, rolling back before it answers.
 * One route is a thread-local pointer to the answerer in charge, which Scope sets and restores;
 * the other climbs from a QObject through its parents to the nearest FailureAnswerer.
 */
#include "failure_answerer.h"

#include "commit_gate.h"
#include "data_layer_exception.h"

#include <QObject>

namespace {

QPointer<QObject> &inChargeHere()
{
    thread_local QPointer<QObject> answerer;
    return answerer;
}

} // namespace

FailureAnswerer::~FailureAnswerer() = default;

FailureAnswerer::Scope::Scope(QObject *answerer)
    : m_previous(inChargeHere())
{
    inChargeHere() = answerer;
}

FailureAnswerer::Scope::~Scope()
{
    // Scopes nest: the outer answerer is in charge again however the inner block ends, or null if
    // it was destroyed meanwhile.
    inChargeHere() = m_previous;
}

QObject *FailureAnswerer::inCharge()
{
    return inChargeHere().data();
}

void FailureAnswerer::guard(FailureAnswerer *answerer, const std::function<void()> &work)
{
    // The cast gives null for an answerer that is no QObject; its work then runs with nobody in
    // charge, yet a failure still reaches it through the pointer.
    const Scope scope(dynamic_cast<QObject *>(answerer));
    try {
        work();
    } catch (const DataLayerException &exception) {
        CommitGate::rollBack();
        answerer->answerStorageFailure(exception);
    }
}

namespace {

FailureAnswerer *answererBehind(QObject *object)
{
    for (; object != nullptr; object = object->parent()) {
        if (auto *answerer = dynamic_cast<FailureAnswerer *>(object))
            return answerer;
    }
    return nullptr;
}

} // namespace

bool FailureAnswerer::continuationAdmitted(QObject *context)
{
    FailureAnswerer *answerer = answererBehind(context);
    if (answerer == nullptr)
        return true;
    // The question reads the database (the requester's account, the request's rule); a failure of it is the
    // request's, whoever asks: a line of held decisions or a timer has nobody else to answer it.
    try {
        return answerer->admitsContinuation();
    } catch (const DataLayerException &exception) {
        CommitGate::rollBack();
        answerer->answerStorageFailure(exception);
        return false;
    }
}

bool FailureAnswerer::answerFor(QObject *receiver, const DataLayerException &exception)
{
    CommitGate::rollBack();
    FailureAnswerer *answerer = answererBehind(receiver);
    if (answerer == nullptr)
        return false;
    answerer->answerStorageFailure(exception);
    return true;
}

bool FailureAnswerer::answerFor(QObject *context, QObject *startedBy, const DataLayerException &exception)
{
    // startedBy is tried just when nothing behind context could answer, so one failure is not
    // answered twice.
    return answerFor(context, exception) || (startedBy != nullptr && answerFor(startedBy, exception));
}
