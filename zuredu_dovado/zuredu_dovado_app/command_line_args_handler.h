#pragma once

#include "command_line_args.h"

class Engine;

// The account commands of the command line: create-admin makes a new administrator, change-password gives an
// existing user a new password and ends the user's sessions, the stored ones included. They run once at start-up, after the engine is built and before any client can
// connect; their outcome is only logged and never stops the start-up.
class CommandLineArgsHandler
{
public:
    explicit CommandLineArgsHandler(const CommandLineArgs &commandLineArgs);

    // Runs the command the command line names, if any. False when it failed, with the logged reason in
    // failureText.
    bool execute(Engine *engine, QString *failureText = nullptr);
    // True when the new account was handed to the engine.
    bool executeCreateAdminCommand(Engine *engine, QString *failureText = nullptr) const;
    // True when the changed account was handed to the engine; the user's stored sessions are dropped then.
    bool executeUpdateUserPasswordCommand(Engine *engine, QString *failureText = nullptr) const;

private:
    CommandLineArgs m_commandLineArgs;
};
