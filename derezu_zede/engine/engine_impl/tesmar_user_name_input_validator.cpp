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
    if (!result.isValid() || m_engine->userEngine()->userByUserName(input).isNull())
        return result;
    // English only: the base's texts come from its own table, this one has none.
    return InputValidationResult(false, input, QStringLiteral("The \"%1\" username is already taken").arg(input),
                                 QStringLiteral("#ff0000"));
}
