#pragma once
// Text variables of the workbench's queries and datasets, declared and set in
// one step.
#include "db/oracle.h"

namespace vesk {

template <class Query>
void bindString(Query &q, const QString &name, const QVariant &value)
{
    q.DeclareVariable(name, db::otString);
    q.SetVariable(name, value);
}

} // namespace vesk
