#pragma once

#include <QString>

// The HTML of the first messages: each element on a line of its own, list items indented by a tab, a line break
// before the first element and after the last.
class InitialDataTexts
{
public:
    // The greeting a test user leaves in the administrator's private room with it, with its login credentials.
    static QString testUserGreeting(const QString &userName, const QString &password);
    // The message that opens the room "Welcome!".
    static QString welcomeText();
};
