/*
 * Adds a lookup among the stored users to the base's rules: only a name that passes the base
 * reaches the user engine, and a hit becomes the refusal built by taken().
 */
#include "tesmar_user_name_input_validator.h"

#include "engine.h"
#include "user_engine.h"

TesmarUserNameInputValidator::TesmarUserNameInputValidator(Engine *engine, QObject *parent)
    : UserNameInputValidator(parent)
    , m_engine(engine)
{
}

InputValidationResult TesmarUserNameInputValidator::validate(const QString &input) const
{
    const InputValidationResult result = UserNameInputValidator::validate(input);
    // A null user means the name is free.
    if (!result.isValid() || m_engine->userEngine()->userByUserName(input).isNull())
        return result;
    return taken(input);
}

InputValidationResult TesmarUserNameInputValidator::taken(const QString &name)
{
    return InputValidationResult(false, name, QLatin1String("The \"") + name + QLatin1String("\" username is already taken"),
                                 QStringLiteral("#ff0000"));
}
