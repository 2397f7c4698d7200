/*
 * Refuses a display name that fails the base profile field check, then one whose folded form the
 * shared index reports as held by somebody other than the validator's own user.
 */
#include "tesmar_display_name_input_validator.h"

#include "folded_user_names_index.h"
#include "name_folding.h"
#include "tesmar_user_name_input_validator.h"

TesmarDisplayNameInputValidator::TesmarDisplayNameInputValidator(Engine *engine, qint64 ownUserId, QObject *parent)
    : ProfileFieldInputValidator(parent)
    , m_engine(engine)
    , m_ownUserId(ownUserId)
{
}

InputValidationResult TesmarDisplayNameInputValidator::validate(const QString &input) const
{
    const InputValidationResult result = ProfileFieldInputValidator::validate(input);
    // A holder of 0 means nobody else bears the folded name. The base check comes first, so a
    // refused input never reaches the index.
    if (!result.isValid()
        || FoldedUserNamesIndex::instance(m_engine)->holderOf(NameFolding::folded(input), m_ownUserId) == 0)
        return result;
    return TesmarUserNameInputValidator::taken(input);
}
