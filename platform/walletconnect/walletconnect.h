#pragma once
// Stands in for the platform's WalletConnect v2 wallet client; leaves out Verify, push and link mode.

#include "walletconnect/auth.h"
#include "walletconnect/envelope.h"
#include "walletconnect/errors.h"
#include "walletconnect/keys.h"
#include "walletconnect/pairing.h"
#include "walletconnect/pairing_uri.h"
#include "walletconnect/redirect.h"
#include "walletconnect/relay_client.h"
#include "walletconnect/relay_identity.h"
#include "walletconnect/sign_client.h"
#include "walletconnect/sign_messages.h"
