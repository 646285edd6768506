#pragma once
// Turns what the wallet library raises into EngineError, so that no library type leaves the seam.
// Private to this folder.

#include "monero_engine.h"

#include "string_tools.h"
#include "wallet/wallet_errors.h"

#include <exception>
#include <utility>

namespace monero_wallet {

template <typename Function> auto guarded(Function&& function) -> decltype(function()) {
    using Kind = EngineError::Kind;
    namespace error = tools::error;
    try {
        return std::forward<Function>(function)();
    } catch (const EngineError&) {
        throw;
    } catch (const error::not_enough_unlocked_money& e) {
        EngineError out(Kind::NotEnoughUnlockedMoney, e.what(), e.to_string());
        out.available = e.available();
        out.amount = e.tx_amount();
        throw out;
    } catch (const error::not_enough_money& e) {
        EngineError out(Kind::NotEnoughMoney, e.what(), e.to_string());
        out.available = e.available();
        out.amount = e.tx_amount();
        throw out;
    } catch (const error::tx_not_possible& e) {
        EngineError out(Kind::TxNotPossible, e.what(), e.to_string());
        out.available = e.available();
        out.amount = e.tx_amount();
        out.fee = e.fee();
        throw out;
    } catch (const error::not_enough_outs_to_mix& e) {
        EngineError out(Kind::NotEnoughOutsToMix, e.what(), e.to_string());
        out.scantOutputs = e.scanty_outs().size();
        for (const auto& [amount, found] : e.scanty_outs())
            out.scantTable.emplace_back(amount, found);
        out.mixinCount = e.mixin_count();
        throw out;
    } catch (const error::tx_rejected& e) {
        EngineError out(Kind::TxRejected, e.what(), e.to_string());
        out.txHash = epee::string_tools::pod_to_hex(cryptonote::get_transaction_hash(e.tx()));
        out.daemonStatus = e.status();
        out.reason = e.reason();
        throw out;
    } catch (const error::daemon_busy& e) {
        throw EngineError(Kind::DaemonBusy, e.what(), e.to_string());
    } catch (const error::no_connection_to_daemon& e) {
        throw EngineError(Kind::NoConnectionToDaemon, e.what(), e.to_string());
    } catch (const error::wallet_rpc_error& e) {
        throw EngineError(Kind::WalletRpc, e.what(), e.to_string());
    } catch (const error::get_outs_error& e) {
        throw EngineError(Kind::GetOuts, e.what(), e.to_string());
    } catch (const error::tx_not_constructed& e) {
        throw EngineError(Kind::TxNotConstructed, e.what(), e.to_string());
    } catch (const error::tx_sum_overflow& e) {
        throw EngineError(Kind::TxSumOverflow, e.what(), e.to_string());
    } catch (const error::zero_amount& e) {
        throw EngineError(Kind::ZeroAmount, e.what(), e.to_string());
    } catch (const error::zero_destination& e) {
        throw EngineError(Kind::ZeroDestination, e.what(), e.to_string());
    } catch (const error::tx_too_big& e) {
        throw EngineError(Kind::TxTooBig, e.what(), e.to_string());
    } catch (const error::transfer_error& e) {
        throw EngineError(Kind::Transfer, e.what(), e.to_string());
    } catch (const error::wallet_internal_error& e) {
        throw EngineError(Kind::WalletInternal, e.what(), e.to_string());
    } catch (const error::invalid_password& e) {
        throw EngineError(Kind::InvalidPassword, e.what(), e.to_string());
    } catch (const error::file_exists& e) {
        throw EngineError(Kind::FileExists, e.what(), e.to_string());
    } catch (const error::file_not_found& e) {
        throw EngineError(Kind::FileNotFound, e.what(), e.to_string());
    } catch (const error::file_read_error& e) {
        throw EngineError(Kind::FileReadError, e.what(), e.to_string());
    } catch (const error::file_save_error& e) {
        throw EngineError(Kind::FileSaveError, e.what(), e.to_string());
    } catch (const error::wallet_logic_error& e) {
        throw EngineError(Kind::Wallet, e.what(), e.to_string());
    } catch (const error::wallet_runtime_error& e) {
        throw EngineError(Kind::Wallet, e.what(), e.to_string());
    } catch (const std::exception& e) {
        throw EngineError(Kind::Standard, e.what());
    } catch (...) {
        throw EngineError(Kind::NonStandard, "unknown error");
    }
}

} // namespace monero_wallet
