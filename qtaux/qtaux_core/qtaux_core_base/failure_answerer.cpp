#include "failure_answerer.h"

#include "commit_gate.h"
#include "data_layer_exception.h"

#include <QObject>

FailureAnswerer::~FailureAnswerer() = default;

void FailureAnswerer::guard(FailureAnswerer *answerer, const std::function<void()> &work)
{
    try {
        work();
    } catch (const DataLayerException &exception) {
        CommitGate::rollBack();
        answerer->answerStorageFailure(exception);
    }
}

bool FailureAnswerer::answerFor(QObject *receiver, const DataLayerException &exception)
{
    CommitGate::rollBack();
    for (QObject *object = receiver; object != nullptr; object = object->parent()) {
        if (auto *answerer = dynamic_cast<FailureAnswerer *>(object)) {
            answerer->answerStorageFailure(exception);
            return true;
        }
    }
    return false;
}
