#include "secret_arguments.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// The arguments after wiping, each read up to its first zero byte; every wiped byte must be zero.
std::vector<std::string> wiped(const std::vector<std::string> &arguments)
{
    std::vector<std::string> storage = arguments;
    std::vector<char *> argv;
    for (std::string &argument : storage)
        argv.push_back(argument.data());
    argv.push_back(nullptr);
    wipeSecretArguments(int(storage.size()), argv.data());

    std::vector<std::string> result;
    for (const std::string &argument : storage) {
        const std::string kept(argument.c_str());
        EXPECT_EQ(argument.find_first_not_of('\0', kept.size()), std::string::npos) << kept;
        result.push_back(kept);
    }
    return result;
}

TEST(SecretArguments, ThePasswordValuesAreOverwrittenInEverySpelling)
{
    struct Case {
        std::vector<std::string> arguments;
        std::vector<std::string> expected;
    };
    const std::vector<Case> cases = {
        {{"server", "--password", "pw", "--listen", "h:1"}, {"server", "--password", "", "--listen", "h:1"}},
        {{"server", "-password", "pw"}, {"server", "-password", ""}},
        {{"server", "--password=pw"}, {"server", "--password="}},
        {{"server", "-password=pw"}, {"server", "-password="}},
        {{"server", "--ssl-private-key-password", "key", "--ssl-private-key=k.pem"},
         {"server", "--ssl-private-key-password", "", "--ssl-private-key=k.pem"}},
        {{"server", "-ssl-private-key-password=key"}, {"server", "-ssl-private-key-password="}},
        // "--cloud" never reaches the parser: the value is the argument after it.
        {{"server", "--password", "--cloud", "pw", "x"}, {"server", "--password", "--cloud", "", "x"}},
        // The parser takes the next argument as the value whatever it looks like.
        {{"server", "--password", "--listen", "h:1"}, {"server", "--password", "", "h:1"}},
        {{"server", "--password", "a", "--password", "b"}, {"server", "--password", "", "--password", ""}},
        // Not the options, or no value left.
        {{"server", "--username", "password", "--password-x", "v", "password"},
         {"server", "--username", "password", "--password-x", "v", "password"}},
        {{"server", "--password"}, {"server", "--password"}},
        {{"server", "--", "--password", "pw"}, {"server", "--", "--password", "pw"}},
        {{"--password=pw"}, {"--password=pw"}},
    };
    for (const Case &c : cases) {
        std::string trace;
        for (const std::string &argument : c.arguments)
            trace += argument + ' ';
        SCOPED_TRACE(trace);
        EXPECT_EQ(wiped(c.arguments), c.expected);
    }
}

} // namespace
