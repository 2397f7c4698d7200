#pragma once

#include <QObject>
#include <QString>

// The answer of a validator: whether the input passed, the input as validated, the message (the reason for a
// rejection; for passwords the strength line) and an HTML colour to show the message in.
class InputValidationResult
{
public:
    InputValidationResult(bool isValid, const QString &input, const QString &errorText, const QString &color);

    bool isValid() const { return m_isValid; }
    const QString &input() const { return m_input; }
    const QString &errorText() const { return m_errorText; }
    const QString &color() const { return m_color; }

private:
    bool m_isValid;
    QString m_input;
    QString m_errorText;
    QString m_color;
};

// Length rules shared by the validators; lengths count UTF-16 code units. Validators are cheap: build one on
// the stack for each check.
class AbstractInputValidator : public QObject
{
public:
    AbstractInputValidator(int minLength, int maxLength, QObject *parent);

    virtual InputValidationResult validate(const QString &input) const;
    // The rules as one line in the current language.
    virtual QString requirementsText() const;

    int minLength() const { return m_minLength; }
    int maxLength() const { return m_maxLength; }

private:
    int m_minLength;
    int m_maxLength;
};

// User names: 1 to 128 printable ASCII characters; the validated input is the name in lower case.
class UserNameInputValidator : public AbstractInputValidator
{
public:
    explicit UserNameInputValidator(QObject *parent = nullptr);

    InputValidationResult validate(const QString &input) const override;
    QString requirementsText() const override;
};

// A text field of a user's profile (a name, the job description, an address list written one item a line): at
// most MaxLength characters, so that one profile, stored and sent to every related client, stays small.
class ProfileFieldInputValidator : public AbstractInputValidator
{
public:
    static constexpr int MaxLength = 65536;

    explicit ProfileFieldInputValidator(QObject *parent = nullptr);
};

// Passwords: 1 to 128 characters; with a mode other than 0 also printable ASCII only, and a valid result
// carries the strength rating as its message.
class PasswordInputValidator : public AbstractInputValidator
{
public:
    explicit PasswordInputValidator(int mode, QObject *parent = nullptr);

    InputValidationResult validate(const QString &input) const override;
    QString requirementsText() const override;

private:
    int m_mode;
};
