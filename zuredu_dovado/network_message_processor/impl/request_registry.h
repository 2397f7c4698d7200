#pragma once

// The registration of every message type a client may send: one row per type, with the handler that answers it
// or the relay that passes it on, the permission rule that judges it for a logged-in user and whether it is served
// before login. The factories, the permission checker and the dispatch read this one table; request_registry.cpp
// holds it and proves at compile time that every request type of the type registry has its row.

#include "network_message_type.h"
#include "permission.h"
#include "request_dispatch.h"

#include <QByteArray>
#include <QString>

#include <memory>

class Engine;
class RequestHandler;
class UserSessionPool;

namespace client_server_protocol {
class NetworkMessage;
class Request;
} // namespace client_server_protocol

namespace network_message_processor_impl {

// When a type is served: before login its handler runs for anyone, whatever the connection's login state, and
// never meets a permission rule (its row has none); after login it needs a session and the rule's grant.
enum class RequestLogin { BeforeLogin, AfterLogin };

// What a rule may look at besides the message: the requester, the engine, the server's sessions (whose a session
// is: sessions are not the engine's) and the server's switches.
struct RuleInputs {
    qint64 requesterUserId = -1;
    // The session the message came in; empty when there is none.
    QByteArray userSessionId;
    Engine *engine = nullptr;
    // Null where no server runs: a rule that needs the sessions then refuses.
    const UserSessionPool *sessionPool = nullptr;
    // Whether a client may make the server crash on purpose; off unless the command line allows it.
    bool isCrashSimulationAllowed = false;
};

// What a row's rule may decide, stated by the row and checked when the table is built: it grants; it judges, and may
// refuse; or it may also limit the answer to what the requester may see (his own rooms, his room mates), so that
// asking about a room of others gets the empty answer rather than a refusal that would tell which rooms exist. A
// relayed message so limited reaches nobody.
enum class RuleKind { Grants, LimitsTheAnswer, Judges };

// What a row's rule decides for one message. A rule that words its own refusal gives the whole text the requester
// reads; any other refusal reads as the permission's own text ("Permission denied: ...").
struct RuleVerdict {
    // A watcher's decision is a verdict as it stands.
    RuleVerdict(const Permission &permission)
        : permission(permission)
    {
    }
    static RuleVerdict refusedWith(const QString &wording) { return refusedWith(Permission::denied(wording), wording); }
    // The denial as logged and as the web API reads it, and the requester's text on the framed protocol.
    static RuleVerdict refusedWith(const Permission &denial, const QString &wording)
    {
        RuleVerdict verdict(denial);
        verdict.wording = wording;
        return verdict;
    }
    static RuleVerdict limited()
    {
        RuleVerdict verdict(Permission::granted());
        verdict.isAnswerLimited = true;
        return verdict;
    }

    bool isGranted() const { return permission.isGranted(); }

    Permission permission;
    QString wording;
    // Granted, with the answer limited to what the requester may see.
    bool isAnswerLimited = false;
};

// The most ids one list of a request is taken with. Its row cuts a longer list before any rule, look-up or fold
// runs: a request that reads is answered for the first so many (the lowest ids), one that changes something is
// refused whole, since doing part of a change the client asked for would be a change it did not ask for.
inline constexpr qsizetype MaxListLength = 10000;

// What the cap of a row makes of a request: nothing when every list is within MaxListLength; else the request with
// its list cut to the part that is answered, or the refusal's words.
struct CappedRequest {
    std::unique_ptr<client_server_protocol::Request> answeredPart;
    QString refusal;
};
using ListCapFunction = CappedRequest (*)(const client_server_protocol::Request &request);

// The words of the refusal of a list of this length.
QString listTooLongRefusal(qsizetype length);

struct RequestRegistration {
    // A new handler with a copy of the request, not yet initialized; null for a type that no handler answers
    // (relayed broadcasts and commands, and the requests the server takes but does not serve).
    RequestHandler *(*createHandler)(const client_server_protocol::Request &request);
    // The decision for one logged-in requester; null for a type served before login.
    RuleVerdict (*rule)(const client_server_protocol::NetworkMessage &message, const RuleInputs &inputs);
    // For a relayed type: what passes it on; null for every other type.
    RelayFunction relay;
    RequestLogin login;
    RuleKind ruleKind = RuleKind::Grants;
    // For a relayed type: what is done for a logged-in sender whatever the rule decides; null for most.
    RelayFunction whateverTheVerdict = nullptr;
    // For a request whose refusal the error-response factory cannot answer: its own error answer; else null.
    ErrorAnswerFunction errorAnswer = nullptr;
    // For a request that names a list of ids: its cap (MaxListLength), applied before its rule; else null.
    ListCapFunction capList = nullptr;
};

// The row of a type; null for a type without one (responses, events, the broadcasts that are not relayed).
const RequestRegistration *findRequestRegistration(client_server_protocol::NetworkMessageType type);

// The refusal of a message that no row lets a logged-in client send; the dispatch logs it as its denial.
Permission refuseUnexpectedMessage(const client_server_protocol::NetworkMessage &message);

} // namespace network_message_processor_impl
