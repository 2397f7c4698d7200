#pragma once

// The validator of a display name a user gives itself (a nickname, or first and last name): the bound of a profile
// field, and a name that reads as another user's login name or display name (NameFolding) is refused with the text
// of a taken user name, as creating that user name would be. A name that is only another form of the user's own
// login name is its own.

#include "input_validators.h"

#include <QtGlobal>

class Engine;

class TesmarDisplayNameInputValidator : public ProfileFieldInputValidator
{
public:
    // engine: not owned; must outlive the validator. ownUserId: the user who would bear the name.
    TesmarDisplayNameInputValidator(Engine *engine, qint64 ownUserId, QObject *parent = nullptr);

    InputValidationResult validate(const QString &input) const override;

private:
    Engine *m_engine;
    qint64 m_ownUserId;
};
