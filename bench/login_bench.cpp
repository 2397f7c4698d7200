// Logins of 1,000 users, each making a new web session: the login request handler without a connection (as the
// web API runs it), the user looked up, the password checked against its argon2id stored form on the password
// store's pool, and the session created. "Burst" starts all logins at once, as a crowd reconnecting after a
// restart does, and measures the time until the last one is answered; "OneByOne" starts each when the previous
// one is answered. per_login is the wall time of a run divided by its logins. The sessions are ended between
// runs, outside the clock.
#include "bench_server.h"
#include "bench_support.h"
#include "engine.h"
#include "engine_population.h"
#include "login_request.h"
#include "login_response.h"
#include "network_message_processor.h"
#include "password_store.h"
#include "request_handler.h"
#include "storage_cache.h"
#include "user.h"
#include "user_dao.h"
#include "user_session.h"
#include "user_session_pool.h"
#include "zuredu_dovado.h"

#include <QCoreApplication>

#include <benchmark/benchmark.h>

#include <memory>

namespace {

constexpr int UserCount = 1000;
const QString Password = QStringLiteral("correct horse battery staple");

struct Fixture {
    bench_population::EngineDatabase database{QStringLiteral("login.db")};
    Engine *engine = nullptr;
    ZureduDovado *server = nullptr;
    NetworkMessageProcessor *processor = nullptr;
};

Fixture &fixture()
{
    static const std::unique_ptr<Fixture> instance = [] {
        auto f = std::make_unique<Fixture>();
        const QList<qint64> userIds = f->database.addUsers(UserCount, -1);
        // One stored form for everybody: its salt changes nothing in the cost of a check.
        const QString storedForm = PasswordStore::makeStoredForm(User::passwordHashFromPassword(Password));
        UserDao *users = f->database.cache()->userDao();
        for (int i = 0; i < UserCount; ++i) {
            users->insertOrReplaceUser(User(userIds.at(i), QStringLiteral("user%1").arg(i), storedForm,
                                            UserStatus::Active, false, UserProperties(), 1, 1));
        }
        f->engine = f->database.startEngine();
        f->server = bench_server::startServer(f->database, f->engine);
        f->processor = new NetworkMessageProcessor(f->server, f->server);
        return f;
    }();
    return *instance;
}

// Starts the login of user i; answered counts the successful answers, failed the others.
void startLogin(Fixture &f, int i, int *answered, int *failed)
{
    const client_server_protocol::LoginRequest request(quint32(i + 1), QStringLiteral("user%1").arg(i), Password,
                                                       ClientType(ClientType::Web), QString(), false);
    RequestHandler *handler = f.processor->createPreLoginRequestHandler(request);
    QObject::connect(handler, &RequestHandler::responseCreated,
                     [answered, failed](client_server_protocol::Response *response) {
                         const auto *login = static_cast<client_server_protocol::LoginResponse *>(response);
                         ++*(login->status().value() == LoginResponseStatus::Success ? answered : failed);
                         delete response;
                     });
    handler->startAndDeleteLater();
}

void waitUntil(const int *answered, const int *failed, int count)
{
    while (*answered + *failed < count)
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
}

void endSessions(Fixture &f)
{
    for (UserSession *session : f.server->userSessionPool()->allUserSessions())
        delete session;
    bench_support::finishTurn();
}

void report(benchmark::State &state, int logins, int failed)
{
    if (failed > 0)
        state.SkipWithError("a login failed");
    state.SetItemsProcessed(state.iterations() * logins);
    state.counters["per_login"] =
        benchmark::Counter(logins, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

void BM_LoginBurst(benchmark::State &state)
{
    Fixture &f = fixture();
    const int logins = int(state.range(0));
    int failed = 0;
    for (auto _ : state) {
        int answered = 0;
        for (int i = 0; i < logins; ++i)
            startLogin(f, i, &answered, &failed);
        waitUntil(&answered, &failed, logins);

        state.PauseTiming();
        endSessions(f);
        state.ResumeTiming();
    }
    report(state, logins, failed);
}
BENCHMARK(BM_LoginBurst)->Arg(UserCount)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);

void BM_LoginOneByOne(benchmark::State &state)
{
    Fixture &f = fixture();
    const int logins = int(state.range(0));
    int failed = 0;
    for (auto _ : state) {
        int answered = 0;
        for (int i = 0; i < logins; ++i) {
            startLogin(f, i, &answered, &failed);
            waitUntil(&answered, &failed, i + 1);
        }

        state.PauseTiming();
        endSessions(f);
        state.ResumeTiming();
    }
    report(state, logins, failed);
}
BENCHMARK(BM_LoginOneByOne)->Arg(UserCount)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1);

} // namespace
