#pragma once
// Stands in for a reactive state library; does not do cross-thread use, async actions or deep observation.

#include <qvreactive/computed.h>
#include <qvreactive/core.h>
#include <qvreactive/disposer.h>
#include <qvreactive/observable.h>
#include <qvreactive/observable_list.h>
#include <qvreactive/observable_map.h>
#include <qvreactive/observable_set.h>
#include <qvreactive/reaction.h>
#include <qvreactive/scheduler.h>
