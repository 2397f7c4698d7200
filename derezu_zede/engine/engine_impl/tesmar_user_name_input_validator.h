#pragma once

// The user-name validator of the server: the rules of UserNameInputValidator, and a name that a user already
// holds (compared exactly, so names differing only in letter case pass) is refused as taken.

#include "input_validators.h"

class Engine;

class TesmarUserNameInputValidator : public UserNameInputValidator
{
public:
    // engine: not owned; must outlive the validator.
    TesmarUserNameInputValidator(Engine *engine, QObject *parent = nullptr);

    // A name the base refuses comes back as the base's result, without asking the engine.
    InputValidationResult validate(const QString &input) const override;

    // The refusal of a name that is taken. English only: the base's texts come from its own table, this one has
    // none.
    static InputValidationResult taken(const QString &name);

private:
    Engine *m_engine;
};
