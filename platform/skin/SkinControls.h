// Every skinned standard control of the pack, for forms that place them.
#pragma once

#include "platform/skin/SkinBars.h"
#include "platform/skin/SkinButtons.h"
#include "platform/skin/SkinControl.h"
#include "platform/skin/SkinEdits.h"
#include "platform/skin/SkinForms.h"
#include "platform/skin/SkinPanels.h"
#include "platform/skin/SkinPng.h"
#include "platform/skin/StoredSkins.h"
