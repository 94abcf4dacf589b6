#pragma once
// The UI widget model in one include: layout (ui_rect.h), sprites (ui_sprite.h), widgets and
// pointer events (ui_widgets.h), and the service that draws up, hit-tests and dispatches
// (ui_service.h).

#include "platform/ui/ui_rect.h"
#include "platform/ui/ui_service.h"
#include "platform/ui/ui_sprite.h"
#include "platform/ui/ui_widgets.h"
