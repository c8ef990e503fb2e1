#include "base/settings.h"

// A constant initialiser: no start-up code for it in the .COM.
constinit SettingsRecord Settings;
