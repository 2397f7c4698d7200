#include "initial_data_texts.h"

const QString InitialDataTexts::kIntroductionVideoUrl = QStringLiteral("https://tesmar.example/getting-started");
const QString InitialDataTexts::kMakersSiteUrl = QStringLiteral("https://tesmar.example");
const QString InitialDataTexts::kMakersSiteDomain = QStringLiteral("tesmar.example");

QString InitialDataTexts::testUserGreeting(const QString &userName, const QString &password)
{
    return QStringLiteral("\n<p>Hello, I'm a test user. You can log into my account to test chat functions</p>\n"
                          "<ul>\n"
                          "\t<li>Log in with the user name <em>%1</em> and the password <em>%2</em></li>\n"
                          "\t<li>Watch our <a href=\"%3\">getting started</a> tutorials<br> to learn how to use "
                          "Tesmar test users.</li>\n"
                          "</ul>\n")
        .arg(userName.toHtmlEscaped(), password.toHtmlEscaped(), kIntroductionVideoUrl);
}

QString InitialDataTexts::welcomeText()
{
    return QStringLiteral("\n<h2>Welcome to Tesmar Messenger!\U0001F44B</h2>\n"
                          "<p>You've successfully set up a new Tesmar server and can now begin creating your<br> "
                          "collaboration space. Here's what you can do next:</p>\n"
                          "<ul>\n"
                          "\t<li>Watch our getting started <a href=\"%1\">video guide</a><br>to get acquainted with "
                          "Tesmar setup and usage</li>\n"
                          "\t<li>Use the test users Alice and Bob to practice and explore the platform</li>\n"
                          "\t<li>Start setting up the collaboration environment for your team members when you're "
                          "ready</li>\n"
                          "\t<li>Contact our live 24/7 support via live chat button at <a href=\"%2\">%3</a> if you "
                          "have issues</li>\n"
                          "\t<li>Let us know what we can do to make Tesmar better via <a href=\"%2/feedback\">"
                          "feedback</a> form</li>\n"
                          "</ul>\n")
        .arg(kIntroductionVideoUrl, kMakersSiteUrl, kMakersSiteDomain);
}
