#!/usr/bin/python3
# Whether a Bitcoin signed message (65 bytes in Base64, the "Bitcoin Signed Message" digest) was signed by
# the key of the address, as Electrum verifies it (Debian's python3-electrum), apart from the wallet's own
# code. Reads {message, signature, address} as JSON on stdin; prints "ok" or the reason it refuses.
import base64
import binascii
import json
import sys

from electrum import ecc

check = json.load(sys.stdin)
try:
    signature = base64.b64decode(check["signature"], validate=True)
except (binascii.Error, ValueError) as error:
    print(f"unreadable signature: {error}")
    sys.exit(0)
message = check["message"].encode("utf-8")
print("ok" if ecc.verify_message_with_address(check["address"], signature, message)
      else "not signed by the address")
