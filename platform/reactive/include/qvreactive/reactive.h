#pragma once
// Stands in for a reactive state library; does not do cross-thread use or deep observation, and an
// asynchronous action is only a named span for the spy (its writes are not batched).

#include <qvreactive/computed.h>
#include <qvreactive/core.h>
#include <qvreactive/disposer.h>
#include <qvreactive/observable.h>
#include <qvreactive/observable_list.h>
#include <qvreactive/observable_map.h>
#include <qvreactive/observable_set.h>
#include <qvreactive/reaction.h>
#include <qvreactive/scheduler.h>
