#include "answer_place.h"

#include "commit_gate.h"
#include "impl/shared_message_batch.h"
#include "impl/tcp_socket_worker.h"
#include "network_message.h"
#include "shared_outgoing_message.h"
#include "tsan_annotations.h"

using client_server_protocol::NetworkMessage;

struct AnswerPlace::State {
    QSharedPointer<SharedOutgoingMessage> placeholder;
    bool allowCompression = false;
    // The turn in which the place was taken has not yet settled: the placeholder is held with its output.
    bool isHeld = false;
    bool isDiscarded = false;
    bool isFilled = false;
};

AnswerPlace::AnswerPlace(std::shared_ptr<State> state)
    : m_state(std::move(state))
{
}

AnswerPlace::~AnswerPlace()
{
    // Given up unfilled (its owner went without an answer): what waits behind it goes on.
    fill(nullptr);
}

void AnswerPlace::fill(QSharedPointer<const NetworkMessage> answer)
{
    if (m_state->isFilled)
        return;
    m_state->isFilled = true;
    const auto put = [state = m_state](const QSharedPointer<const NetworkMessage> &message) {
        const QSharedPointer<const NetworkMessage> sent =
            state->isDiscarded && message ? SharedOutgoingMessage::failureFormOf(*message) : message;
        SharedOutgoingMessage::fill(state->placeholder, sent, state->allowCompression,
                                    &tcp_connection_impl::announceEncodedFrames);
    };
    // Filled within the turn that took the place: the turn decides, as it does for the placeholder itself (the
    // hold open now is that turn's).
    if (m_state->isHeld) {
        CommitGate::afterCommit([put, answer] { put(answer); }, [put, answer] { put(answer); });
        return;
    }
    put(answer);
}

std::unique_ptr<AnswerPlace> AnswerPlace::take(tcp_connection_impl::TcpSocketWorker *worker)
{
    auto state = std::make_shared<State>();
    state->placeholder = SharedOutgoingMessage::placeholder();
    state->allowCompression = worker->isCompressionAllowed();
    const auto place = [worker, state](bool isDiscarded) {
        state->isHeld = false;
        state->isDiscarded = isDiscarded;
        TsanAnnotations::release(state->placeholder.data()); // read on the worker's thread
        tcp_connection_impl::sendSharedToWorkers(state->placeholder, {worker});
    };
    if (CommitGate::isHolding()) {
        // Among the output of the turn, in its order; it keeps its place also when the turn rolls back, with the
        // answer's failure form to come.
        state->isHeld = true;
        CommitGate::afterCommit([place] { place(false); }, [place] { place(true); });
    } else {
        place(false);
    }
    return std::unique_ptr<AnswerPlace>(new AnswerPlace(state));
}
