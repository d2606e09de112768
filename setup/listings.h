// The three listings: the definitions (laid out to be read back as a text file), the
// keywords, and the key names.
#pragma once

#include "setup/setup_context.h"

namespace quarvel::setup {

void ListDefinitions(SetupContext& context);
void ListKeywords(SetupContext& context);
void ListKeyNames(SetupContext& context);

}  // namespace quarvel::setup
