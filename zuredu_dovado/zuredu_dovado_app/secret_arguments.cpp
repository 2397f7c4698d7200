/*
 * Scans argv once and blanks, in place, the values that belong to the names in secretOptions,
 * whether joined with '=' or given as the next argument.
 */
#include "secret_arguments.h"

#include <cstring>

namespace {

const char *const secretOptions[] = {"password", "ssl-private-key-password"};

void wipe(char *text)
{
    // The terminator stays where it was, so the value reads as an empty string afterwards; whoever
    // needs it must have copied it before.
    std::memset(text, 0, std::strlen(text));
}

// The option name an argument spells with one or two dashes; null when it is no option.
const char *optionName(const char *argument)
{
    if (argument[0] != '-')
        return nullptr;
    return argument[1] == '-' ? argument + 2 : argument + 1;
}

} // namespace

void wipeSecretArguments(int argc, char **argv)
{
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--") == 0)
            return;
        const char *name = optionName(argv[i]);
        if (!name)
            continue;
        for (const char *secret : secretOptions) {
            const std::size_t length = std::strlen(secret);
            // Only a prefix is compared here; the character after it decides. "--password-file"
            // has '-' there, matches neither branch and is left alone.
            if (std::strncmp(name, secret, length) != 0)
                continue;
            if (name[length] == '=') {
                // For "--password=abc" the offset is 2 + 8 + 1 = 11, the 'a'.
                wipe(argv[i] + (name - argv[i]) + length + 1);
            } else if (name[length] == '\0') {
                int next = i + 1;
                while (next < argc && std::strcmp(argv[next], "--cloud") == 0)
                    ++next;
                if (next < argc)
                    wipe(argv[next]);
                i = next;
            }
            break;
        }
    }
}
