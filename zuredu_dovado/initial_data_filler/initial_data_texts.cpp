#include "initial_data_texts.h"

// The texts link nowhere: the makers' pages they pointed at were placeholders, and a new administrator who followed
// them found nothing. What they said about the server stays.
QString InitialDataTexts::testUserGreeting(const QString &userName, const QString &password)
{
    return QStringLiteral("\n<p>Hello, I'm a test user. You can log into my account to test chat functions</p>\n"
                          "<ul>\n"
                          "\t<li>Log in with the user name <em>%1</em> and the password <em>%2</em></li>\n"
                          "</ul>\n")
        .arg(userName.toHtmlEscaped(), password.toHtmlEscaped());
}

QString InitialDataTexts::welcomeText()
{
    return QStringLiteral("\n<h2>Welcome to Tesmar Messenger!\U0001F44B</h2>\n"
                          "<p>You've successfully set up a new Tesmar server and can now begin creating your<br> "
                          "collaboration space. Here's what you can do next:</p>\n"
                          "<ul>\n"
                          "\t<li>Use the test users Alice and Bob to practice and explore the platform</li>\n"
                          "\t<li>Start setting up the collaboration environment for your team members when you're "
                          "ready</li>\n"
                          "</ul>\n");
}
