/*
 * Checks the form field and the path piece separately, because Call::value would show only the
 * form's when both carry the name.
 */
#include "server/FieldLimits.h"

#include "server/Endpoints.h"

namespace qmserver {

bool withinLimits(const Call& call, std::initializer_list<FieldLimit> limits) {
  for (const FieldLimit& limit : limits) {
    auto field = call.form.find(limit.name);
    if (field != call.form.end() && field->second.size() > limit.maxBytes) return false;
    if (call.path.piece(limit.name).size() > limit.maxBytes) return false;
  }
  return true;
}

}  // namespace qmserver
