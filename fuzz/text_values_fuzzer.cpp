// Feeds text from outside (the network, the command line) to the value parsers and validators: nothing may
// crash, and every value that parses must parse back from its own printed form to the same value.
#include "host_port.h"
#include "input_validators.h"
#include "password_strength.h"
#include "text_formatters.h"
#include "version.h"

#include <QString>
#include <QtGlobal>

#include <cstdint>
#include <cstdlib>
#include <cstring>

namespace {

void silence(QtMsgType, const QMessageLogContext &, const QString &) {}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    // A function-local static is initialised once, so the handler is installed on the first input
    // and stays for the rest of the process.
    static const bool installed = (qInstallMessageHandler(silence), true);
    (void)installed;

    // Malformed UTF-8 becomes replacement characters instead of being refused, so every input
    // reaches the parsers.
    const QString text = QString::fromUtf8(reinterpret_cast<const char *>(data), qsizetype(size));

    const Version version = Version::fromString(text);
    if (!version.isNull()) {
        // The second parse starts from the printed form, not from the input, so input that is
        // normalised while parsing still passes as long as the printed text is stable.
        const Version again = Version::fromString(version.toString());
        if (again.isNull() || again.toString() != version.toString())
            std::abort();
    }

    const HostPort hostPort = HostPort::fromString(text);
    if (!hostPort.isNull()) {
        const HostPort again = HostPort::fromString(hostPort.toAddressString());
        if (again.isNull() || again.host() != hostPort.host() || again.port() != hostPort.port())
            std::abort();
        (void)hostPort.toString();
    }

    // An accepted name must be a fixed point: validating the returned input again has to give that
    // same text back.
    const InputValidationResult userName = UserNameInputValidator().validate(text);
    if (userName.isValid() && UserNameInputValidator().validate(userName.input()).input() != userName.input())
        std::abort();
    (void)PasswordInputValidator(1).validate(text);
    const PasswordStrength strength = PasswordStrength::fromPassword(text);
    if (strength.toInt() < PasswordStrength::VeryWeak || strength.toInt() > PasswordStrength::VeryStrong)
        std::abort();

    // Sixteen bytes fill two doubles. The integer and the first double share the first eight
    // bytes, and since any bit pattern can occur, the formatters also meet negative numbers,
    // infinities and NaN.
    if (size >= 16) {
        qint64 a;
        double b;
        double c;
        std::memcpy(&a, data, 8);
        std::memcpy(&b, data, 8);
        std::memcpy(&c, data + 8, 8);
        (void)DurationFormatter::format(a);
        (void)DataSizeFormatter::format(a);
        (void)PercentFormatter::format(b, c);
    }
    return 0;
}
