#include "com/ComponentFactory.h"

#include <QHash>

#include "foundation/FailureTrap.h"
#include "foundation/ProcessParts.h"

namespace vistrand {
namespace {
struct ComponentRegistry {
  QHash<QString, ComponentFactory::Creator> creators;
};

QHash<QString, ComponentFactory::Creator>& Creators() { return ProcessPart<ComponentRegistry>().creators; }
}  // namespace

void ComponentFactory::Register(const QString& progId, Creator creator) {
  Creators().insert(progId, std::move(creator));
}

void ComponentFactory::Unregister(const QString& progId) { Creators().remove(progId); }

void ComponentFactory::UnregisterAll() { Creators().clear(); }

bool ComponentFactory::IsRegistered(const QString& progId) { return Creators().contains(progId); }

ComObjectPtr ComponentFactory::Create(const QString& progId) {
  const auto it = Creators().constFind(progId);
  if (it == Creators().constEnd() || !*it)
    Raise(QStringLiteral("ActiveX component can't create object: ") + progId);
  return (*it)();
}

}  // namespace vistrand
