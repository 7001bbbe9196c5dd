#pragma once
#include "game/targets/RopeTarget.h"

// A balloon that lifts what it is tied to.
class Balloon : public RopeTarget {};
