/*
 * Creates the one output account of the process, starting at the default limit.
 */
#include "output_budget.h"

ByteBudget OutputBudget::s_account{OutputBudget::defaultLimit()};

qint64 OutputBudget::defaultLimit()
{
    return ByteBudget::memoryShare(qint64(512) * 1024 * 1024, 8);
}
