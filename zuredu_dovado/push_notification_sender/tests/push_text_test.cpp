/*
 * Checks how a message text becomes the body of a push: markup is removed according to its type,
 * the text is cut to 256 code units, and mentions turn into login names. The fixture inserts the
 * user jdoe so that mentions have someone to resolve to, and body() runs a text through the whole
 * path. MentionRewriter and markdownToHtml() are also tested on their own.
 */
#include "engine_fixture.h"

#include "impl/push_text.h"

#include <gtest/gtest.h>

using namespace push_notification_sender_impl;

namespace {

class PushTextTest : public EngineFixture
{
protected:
    void SetUp() override
    {
        EngineFixture::SetUp();
        m_jdoe = insertUser(QStringLiteral("jdoe")).userId();
    }

    // The markup type is a plain int so that a case can pass a value such as 0, which the test
    // treats as unknown.
    QString body(const QString &text, int markupType) const
    {
        const TextMessage message(1, m_jdoe, 1, 0, TextMessageType::Regular,
                                  TextMarkupType(static_cast<TextMarkupType::Value>(markupType)), text,
                                  TextMessageProperties(), 1, 1);
        return textMessagePushBody(message, m_engine);
    }

    // Rewrites "<id>" in the pattern to jdoe's id.
    QString withId(const char *pattern) const
    {
        // The id is known only once the user is inserted, so the case tables carry a marker in its
        // place.
        return QString::fromUtf8(pattern).replace(QStringLiteral("<id>"), QString::number(m_jdoe));
    }

    qint64 m_jdoe = 0;
};

} // namespace

TEST_F(PushTextTest, BodiesLoseTheirMarkupAndKeepTheirText)
{
    struct Case
    {
        const char *text;
        int markupType;
        const char *body;
    };
    // Rendered rows expect a single space at each end, where the paragraph tags stood, and no
    // double space where a tag follows one. The last row shows that a doubled at sign becomes one
    // even in plain text.
    const Case cases[] = {
        {"<p>Hello <b>world</b></p>", TextMarkupType::TextHtml, " Hello world "},
        {"**bold**", TextMarkupType::TextMarkdown, " bold "},
        {"~~gone~~ and www.example.com", TextMarkupType::TextMarkdown, " gone and www.example.com "},
        {"**not rendered**", TextMarkupType::TextPlain, "**not rendered**"},
        {"<b>code</b>", TextMarkupType::TextCode, "<b>code</b>"},
        {"$x^2$", TextMarkupType::TextLatex, "$x^2$"},
        // Markup that renders to nothing, and an unknown markup type, show the raw text.
        {" \n\n", TextMarkupType::TextMarkdown, " \n\n"},
        {"<b>raw</b>", 0, "<b>raw</b>"},
        {"a@@b", TextMarkupType::TextPlain, "a@b"},
    };
    for (const Case &testCase : cases) {
        SCOPED_TRACE(testCase.text);
        EXPECT_EQ(body(QString::fromUtf8(testCase.text), testCase.markupType), QString::fromUtf8(testCase.body));
    }
}

TEST_F(PushTextTest, BodyIsCutTo256CodeUnitsBeforeMentionsAreResolved)
{
    const QString plain(300, QLatin1Char('x'));
    EXPECT_EQ(body(plain, TextMarkupType::TextPlain), plain.left(256));

    // A mention inside the cut is resolved and may make the body longer; one beyond it is gone, and one cut in
    // the middle stays as cut text.
    const QString mention = withId("@user#<id>");
    // 250 letters leave room for 6 units, exactly "@user#", and without its digits that is no
    // mention.
    EXPECT_EQ(body(QString(250, QLatin1Char('a')) + mention, TextMarkupType::TextPlain),
              QString(250, QLatin1Char('a')) + mention.left(6));
    // 240 letters plus the 6 units of "@user#" leave room for an id of ten digits, so the mention
    // survives the cut whole.
    EXPECT_EQ(body(QString(240, QLatin1Char('a')) + mention, TextMarkupType::TextPlain),
              QString(240, QLatin1Char('a')) + QStringLiteral("@jdoe"));
    EXPECT_EQ(body(QString(256, QLatin1Char('a')) + mention, TextMarkupType::TextPlain), QString(256, QLatin1Char('a')));

    // Code units, not characters: a 2-unit emoji counts twice.
    const QString emoji = QString::fromUtf8("\xF0\x9F\x98\x80");
    // 200 emoji are 400 units; the cut at 256 keeps 128 whole ones, so no surrogate pair is split
    // here.
    EXPECT_EQ(body(emoji.repeated(200), TextMarkupType::TextPlain).size(), 256);
}

TEST_F(PushTextTest, MentionsBecomeLoginNames)
{
    struct Case
    {
        const char *text;
        const char *rewritten;
    };
    // At signs pair up from the left: of three, the first two give one literal sign and the third
    // starts the mention. A number without a user becomes "unknown" plus the number, but one of
    // twenty digits exceeds 64 bits and stays as written.
    const Case cases[] = {
        {"hi @user#<id>!", "hi @jdoe!"},
        {"@@user#<id>", "@user#<id>"},
        {"@@@user#<id>", "@@jdoe"},
        {"@user#99999", "@unknown99999"},
        {"@user#abc and a@@b", "@user#abc and a@b"},
        {"@user#99999999999999999999", "@user#99999999999999999999"},
        {"<id>@user#<id>@user#<id>", "<id>@jdoe@jdoe"},
    };
    const MentionRewriter rewriter(m_engine);
    for (const Case &testCase : cases) {
        SCOPED_TRACE(testCase.text);
        EXPECT_EQ(rewriter.rewriteMentions(withId(testCase.text)), withId(testCase.rewritten));
    }

    QList<int> positions;
    QList<qint64> userIds;
    EXPECT_EQ(rewriter.rewriteMentions(withId("@user#<id> @user#1234 @user#<id>"), &positions, &userIds),
              "@jdoe @unknown1234 @jdoe");
    // Positions point at the login name, just past the at sign, in the rewritten text: "@jdoe
    // @unknown1234 " is 19 units long, so the second name starts at 20. The unknown user adds no
    // entry, and jdoe's id is listed once for two positions, so the lists do not run in parallel.
    EXPECT_EQ(positions, (QList<int>{1, 20}));
    EXPECT_EQ(userIds, QList<qint64>{m_jdoe});
}

TEST(MarkdownToHtmlTest, RendersTheGithubDialect)
{
    EXPECT_EQ(markdownToHtml(QString()), QString());
    // Strikethrough, like the task list below, is a GitHub extension that plain Markdown lacks.
    EXPECT_EQ(markdownToHtml(QStringLiteral("**b** ~~s~~")), "<p><strong>b</strong> <del>s</del></p>\n");
    EXPECT_EQ(markdownToHtml(QStringLiteral("- [x] done")),
              "<ul>\n<li class=\"task-list-item\"><input type=\"checkbox\" class=\"task-list-item-checkbox\" "
              "disabled checked>done</li>\n</ul>\n");
    // Two-byte and four-byte UTF-8 characters must come through rendering unchanged.
    EXPECT_EQ(markdownToHtml(QString::fromUtf8("caf\xC3\xA9 \xF0\x9F\x98\x80")),
              QString::fromUtf8("<p>caf\xC3\xA9 \xF0\x9F\x98\x80</p>\n"));
}
