// The interface of the programme contract and its FRLP gateway, as the contracts declare it, in a
// compact form that the codec turns into ABI JSON.

#include "corvane/programme_abi.h"

namespace qv {

const QStringList& programmeAbiLines() {
    static const QStringList lines{
        QStringLiteral(
            "constructor(address usdtAddress, address corvaneTokenAddress, address reserveAddress, address "
            "recipient1Address, address recipient2Address, address recipient3Address, address feedAddress, "
            "uint256 quoteLifetime, address liquidityVaultAddress, address gatewayAddress, address "
            "autoBuyAddress) nonpayable"),
        // The functions the application calls.
        QStringLiteral("function HARVEST_BATCH_LIMIT() view returns (uint256)"),
        QStringLiteral("function MILESTONE_REWARD_USD() view returns (uint256)"),
        QStringLiteral("function MINIMUM_CAPITAL_USD() view returns (uint256)"),
        QStringLiteral("function MINIMUM_PAYOUT_USD() view returns (uint256)"),
        QStringLiteral("function NETWORK_THRESHOLD_USD() view returns (uint256)"),
        QStringLiteral("function SALES_MILESTONE_USD() view returns (uint256)"),
        QStringLiteral("function accountYieldDue(address member) view returns (uint256 aggregateUsd)"),
        QStringLiteral("function activateGrant(uint8 kind) nonpayable"),
        QStringLiteral("function availableGrantVolumeUsd(address member) view returns (uint256)"),
        QStringLiteral("function capitalAsset() view returns (address)"),
        QStringLiteral(
            "function capitalLot(address member, uint256 lotId) view returns (tuple(uint256 "
            "principalUsd, uint256 openedAt, uint256 settledAt, uint256 harvestedUsd, uint8 strategy, "
            "bool isCommitted))"),
        QStringLiteral("function capitalQuoteUsd() view returns (uint256 quoteUsd)"),
        QStringLiteral("function capitalTokenUnit() view returns (uint256)"),
        QStringLiteral(
            "function cashOutAsset(uint256 creditUsd, uint256 minimumReceived, bool inToken, uint256 "
            "deadline) nonpayable"),
        QStringLiteral("function claimableUsd(address k0) view returns (uint256)"),
        QStringLiteral("function committedCapitalUsd(address k0) view returns (uint256)"),
        QStringLiteral(
            "function dailyYieldBps(uint256 utcDay) view returns (uint16 gammaBps, uint16 betaBps, "
            "uint16 alphaBps)"),
        QStringLiteral("function depositedLifetimeUsd(address k0) view returns (uint256)"),
        QStringLiteral("function enroll(address sponsorAddress) nonpayable"),
        QStringLiteral("function enterFRLP(uint256 lotId, uint256 minimumCapitalTokens) nonpayable"),
        QStringLiteral("function frlpGateway() view returns (address)"),
        QStringLiteral("function grantPrincipal(uint8 kind) pure returns (uint256)"),
        QStringLiteral("function grantVolumeUsedUsd(address k0) view returns (uint256)"),
        QStringLiteral("function grantYieldDue(address member) view returns (uint256)"),
        QStringLiteral("function grantYieldDueByKind(address member, uint8 kind) view returns (uint256)"),
        QStringLiteral("function grants(address k0, uint8 k1) view returns (tuple(uint256 issuedAt, uint256 "
                       "activatedAt, uint256 harvestedUsd, bool isActivated, bool isRevoked))"),
        QStringLiteral("function groupSalesUsd(address k0) view returns (uint256)"),
        QStringLiteral("function harvest() nonpayable"),
        QStringLiteral("function harvestGrant() nonpayable"),
        QStringLiteral("function harvestLots(uint256 start, uint256 finish) nonpayable"),
        QStringLiteral("function isMember(address k0) view returns (bool)"),
        QStringLiteral("function isSuspended(address k0) view returns (bool)"),
        QStringLiteral("function launchedAt() view returns (uint256)"),
        QStringLiteral("function lotCount(address member) view returns (uint256)"),
        QStringLiteral("function lotYieldDue(address member, uint256 lotId) view returns (uint256)"),
        QStringLiteral("function matchingLevelLimit(address member) view returns (uint8)"),
        QStringLiteral("function matchingLifetimeUsd(address k0) view returns (uint256)"),
        QStringLiteral("function memberRank(address member) view returns (uint8)"),
        QStringLiteral("function milestoneLifetimeUsd(address k0) view returns (uint256)"),
        QStringLiteral("function networkWeightUsd(address member) view returns (uint256 weightUsd)"),
        QStringLiteral("function openLotWithSlippage(uint256 principalUsd, uint8 strategy, uint256 "
                       "maximumTokens, uint256 minimumBought, uint256 deadline) nonpayable"),
        QStringLiteral("function paidLifetimeUsd(address k0) view returns (uint256)"),
        QStringLiteral("function paymentAsset() view returns (address)"),
        QStringLiteral("function paymentUnitScale() view returns (uint256)"),
        QStringLiteral("function processedMilestones(address k0) view returns (uint256)"),
        QStringLiteral("function redeemedLifetimeUsd(address k0) view returns (uint256)"),
        QStringLiteral("function sponsorOf(address k0) view returns (address)"),
        QStringLiteral("function sponsoredMembers(address member) view returns (address[])"),
        QStringLiteral("function sponsoredVolumeUsd(address k0) view returns (uint256)"),
        QStringLiteral("function strategyTerm(uint8 strategy) pure returns (uint256)"),
        QStringLiteral("function usdtLiquidityVault() view returns (address)"),
        QStringLiteral("function yieldLifetimeUsd(address k0) view returns (uint256)"),
        // Declared and not called.
        QStringLiteral("function ACCRUAL_DAY() view returns (uint256)"),
        QStringLiteral("function ARMY_CREDIT_USD() view returns (uint256)"),
        QStringLiteral("function BASIS_POINTS() view returns (uint256)"),
        QStringLiteral("function GRANT_ACTIVATION_WINDOW() view returns (uint256)"),
        QStringLiteral("function NETWORK_DEPTH() view returns (uint8)"),
        QStringLiteral("function RECIPIENT_ALLOCATION_BPS() view returns (uint256)"),
        QStringLiteral("function RESERVE_ALLOCATION_BPS() view returns (uint256)"),
        QStringLiteral("function CORVANE_CREDIT_USD() view returns (uint256)"),
        QStringLiteral("function acceptOwnership() nonpayable"),
        QStringLiteral("function adminActivateGrant(address, uint8) nonpayable"),
        QStringLiteral("function appointOperator(address) nonpayable"),
        QStringLiteral("function autoBuy() view returns (address)"),
        QStringLiteral("function canEarnNetworkRewards(address) view returns (bool)"),
        QStringLiteral("function cashOut(uint256, uint256) nonpayable"),
        QStringLiteral("function clearDailyYieldBps(uint256) nonpayable"),
        QStringLiteral("function configureMigration(bytes32, uint256, uint256) nonpayable"),
        QStringLiteral("function configureValuationFeed(address, uint256) nonpayable"),
        QStringLiteral("function dailyYieldOverrides(uint256) view returns (tuple(uint16, uint16, uint16))"),
        QStringLiteral("function expectedMigrationMembers() view returns (uint256)"),
        QStringLiteral("function globalMatchingLimit() view returns (uint8, uint8)"),
        QStringLiteral("function importBatch(bytes) nonpayable"),
        QStringLiteral("function initializeRanks(address[]) nonpayable"),
        QStringLiteral("function launch() nonpayable"),
        QStringLiteral("function lotAccrualThrough(address, uint256) view returns (uint256)"),
        QStringLiteral("function manualPriceUsd() view returns (uint256)"),
        QStringLiteral("function manualRank(address) view returns (uint8)"),
        QStringLiteral("function matchingThresholdsUsd(uint256) view returns (uint256)"),
        QStringLiteral("function memberCount() view returns (uint256)"),
        QStringLiteral("function memberMatchingLimits(address) view returns (tuple(uint8, uint8))"),
        QStringLiteral("function migrationLotsRemaining(address) view returns (uint256)"),
        QStringLiteral("function migrationSnapshotHash() view returns (bytes32)"),
        QStringLiteral("function migrationTimestamp() view returns (uint256)"),
        QStringLiteral("function milestoneProgressUsd(address) view returns (uint256)"),
        QStringLiteral("function networkShareBps(uint8) view returns (uint16)"),
        QStringLiteral("function openLot(uint256, uint8, uint256) nonpayable"),
        QStringLiteral("function operationsAdmin() view returns (address)"),
        QStringLiteral("function outstandingCreditsUsd() view returns (uint256)"),
        QStringLiteral("function owner() view returns (address)"),
        QStringLiteral("function paymentRecipient1() view returns (address)"),
        QStringLiteral("function paymentRecipient2() view returns (address)"),
        QStringLiteral("function paymentRecipient3() view returns (address)"),
        QStringLiteral("function pendingMigrationLots() view returns (uint256)"),
        QStringLiteral("function pendingMigrationVolume() view returns (uint256)"),
        QStringLiteral("function pendingOwner() view returns (address)"),
        QStringLiteral("function quoteValidityPeriod() view returns (uint256)"),
        QStringLiteral("function redeemLot(uint256, uint256) pure"),
        QStringLiteral("function renounceOwnership() nonpayable"),
        QStringLiteral("function replenishReserve(address, uint256) nonpayable"),
        QStringLiteral("function reserveCapacity(address) view returns (uint256)"),
        QStringLiteral("function reserveVault() view returns (address)"),
        QStringLiteral("function resetRankImport() nonpayable"),
        QStringLiteral("function revokeLeadershipGrant(address, uint8) nonpayable"),
        QStringLiteral("function revokeLot(address, uint256) nonpayable"),
        QStringLiteral("function setDailyYieldBps(uint256, uint16, uint16, uint16) nonpayable"),
        QStringLiteral("function setGlobalMatchingLimit(uint8, uint8) nonpayable"),
        QStringLiteral("function setManualPrice(uint256) nonpayable"),
        QStringLiteral("function setMatchingThresholds(uint256[4]) nonpayable"),
        QStringLiteral("function setMemberMatchingLimit(address, uint8, uint8) nonpayable"),
        QStringLiteral("function setMemberRank(address, uint8) nonpayable"),
        QStringLiteral("function setMemberSuspension(address, bool) nonpayable"),
        QStringLiteral("function setNetworkShareBps(uint8, uint16) nonpayable"),
        QStringLiteral("function setReferrer(address, address, uint256) nonpayable"),
        QStringLiteral("function kvnGateway() view returns (address)"),
        QStringLiteral("function strategyYieldBps(uint256, uint8) view returns (uint256)"),
        QStringLiteral("function transferOwnership(address) nonpayable"),
        QStringLiteral("function updateQuote() nonpayable"),
        QStringLiteral("function v9ActivatedAt() view returns (uint256)"),
        QStringLiteral("function valuationFeed() view returns (address)"),
        QStringLiteral("function volumeEpoch(address) view returns (uint256)"),
        // Events and errors, declared and not decoded.
        QStringLiteral("event AssetPaid(address member, address asset, uint256 creditUsd, uint256 quantity)"),
        QStringLiteral(
            "event CapitalCommitted(address member, uint8 strategy, uint256 principalUsd, uint256 lotId)"),
        QStringLiteral(
            "event CapitalEnteredFRLP(address member, uint256 lotId, uint256 principalUsd, uint256 "
            "kvnQuantity)"),
        QStringLiteral(
            "event CapitalRouted(address member, uint256 reserveQuantity, uint256 perRecipientQuantity)"),
        QStringLiteral("event CreditPaid(address member, uint256 creditUsd, uint256 assetQuantity)"),
        QStringLiteral("event DailyYieldScheduleCleared(address operatorAddress, uint256 utcDay)"),
        QStringLiteral(
            "event DailyYieldScheduled(address operatorAddress, uint256 utcDay, uint16 gammaBps, uint16 "
            "betaBps, uint16 alphaBps)"),
        QStringLiteral("event GlobalMatchingLimitUpdated(address operatorAddress, uint8 mode, uint8 depth)"),
        QStringLiteral("event GrantActivated(address member, uint8 kind, uint256 volumeUsedUsd)"),
        QStringLiteral("event GrantIssued(address member, uint8 kind, uint256 principalUsd)"),
        QStringLiteral(
            "event GrantManuallyActivated(address operatorAddress, address member, uint8 kind, uint256 "
            "principalUsd)"),
        QStringLiteral("event GrantRevoked(address member, uint8 kind)"),
        QStringLiteral("event Launched(uint256 timestamp)"),
        QStringLiteral("event LotRedeemed(address member, uint256 lotId, uint256 principalUsd, uint256 "
                       "capitalQuantity)"),
        QStringLiteral("event LotRevoked(address member, uint256 lotId, uint256 principalUsd)"),
        QStringLiteral("event ManualPriceUpdated(address operatorAddress, uint256 priceUsd)"),
        QStringLiteral("event MatchingThresholdsUpdated(address operatorAddress, uint256[4] thresholdsUsd)"),
        QStringLiteral("event MemberEnrolled(address member, address sponsorAddress)"),
        QStringLiteral(
            "event MemberMatchingLimitUpdated(address operatorAddress, address member, uint8 mode, uint8 "
            "depth)"),
        QStringLiteral("event MemberMigrated(address member)"),
        QStringLiteral("event MemberRankUpdated(address member, uint8 rank)"),
        QStringLiteral("event MemberSuspensionUpdated(address member, bool isSuspended)"),
        QStringLiteral(
            "event MigrationConfigured(bytes32 snapshotHash, uint256 snapshotTimestamp, uint256 members)"),
        QStringLiteral("event NetworkShareUpdated(address operatorAddress, uint8 depth, uint16 shareBps)"),
        QStringLiteral(
            "event NetworkYieldBooked(address beneficiary, address sourceMember, uint8 depth, uint256 "
            "creditUsd)"),
        QStringLiteral("event OperatorAppointed(address operatorAddress)"),
        QStringLiteral("event OwnershipTransferStarted(address previousOwner, address newOwner)"),
        QStringLiteral("event OwnershipTransferred(address previousOwner, address newOwner)"),
        QStringLiteral("event QualificationReset(address member, uint256 epoch)"),
        QStringLiteral("event ReferrerChanged(address member, address oldReferrer, address newReferrer)"),
        QStringLiteral(
            "event ReserveReplenished(address contributor, address assetAddress, uint256 assetQuantity)"),
        QStringLiteral("event SalesMilestoneBooked(address member, uint256 milestones, uint256 creditUsd)"),
        QStringLiteral("event ValuationFeedConfigured(address feedAddress, uint256 validFor)"),
        QStringLiteral("event YieldHarvested(address member, uint256 creditUsd)"),
        QStringLiteral("error AccountFrozen()"),
        QStringLiteral("error AlreadyRegistered()"),
        QStringLiteral("error BelowMinimum()"),
        QStringLiteral("error CapitalLocked()"),
        QStringLiteral("error FeeTokenUnsupported()"),
        QStringLiteral("error FrlpRequired()"),
        QStringLiteral("error GlobalCannotInherit()"),
        QStringLiteral("error GrantUnavailable()"),
        QStringLiteral("error InsufficientBalance()"),
        QStringLiteral("error InvalidFrlpGateway()"),
        QStringLiteral("error InvalidGrant()"),
        QStringLiteral("error InvalidLevel()"),
        QStringLiteral("error InvalidLiquidityVault()"),
        QStringLiteral("error InvalidMatchingDepth()"),
        QStringLiteral("error InvalidOracle()"),
        QStringLiteral("error InvalidPrice()"),
        QStringLiteral("error InvalidRange()"),
        QStringLiteral("error InvalidRank()"),
        QStringLiteral("error InvalidSnapshot()"),
        QStringLiteral("error InvalidSwapLimit()"),
        QStringLiteral("error InvalidThresholds()"),
        QStringLiteral("error InvalidToken()"),
        QStringLiteral("error InvalidWallet()"),
        QStringLiteral("error MigrationClosed()"),
        QStringLiteral("error MigrationIncomplete()"),
        QStringLiteral("error NotAccountManager()"),
        QStringLiteral("error NotAdmin()"),
        QStringLiteral("error NotLaunched()"),
        QStringLiteral("error NotRegistered()"),
        QStringLiteral("error NotTomorrow()"),
        QStringLiteral("error NothingToClaim()"),
        QStringLiteral("error OracleTokenMismatch()"),
        QStringLiteral("error OwnableInvalidOwner(address owner)"),
        QStringLiteral("error OwnableUnauthorizedAccount(address account)"),
        QStringLiteral("error PaymentDecimals()"),
        QStringLiteral("error PositionClosed()"),
        QStringLiteral("error ReentrancyGuardReentrantCall()"),
        QStringLiteral("error ReserveTooLow()"),
        QStringLiteral("error SafeERC20FailedOperation(address token)"),
        QStringLiteral("error SelfReferral()"),
        QStringLiteral("error Slippage()"),
        QStringLiteral("error StalePrice()"),
        QStringLiteral("error TokenDecimals()"),
        QStringLiteral("error UnknownSponsor()"),
        QStringLiteral("error UnsupportedToken()"),
        QStringLiteral("error UseHarvestLots()"),
        QStringLiteral("error VaultTokenMismatch()"),
        QStringLiteral("error ZeroAmount()"),
    };
    return lines;
}

const QStringList& frlpGatewayAbiLines() {
    static const QStringList lines{
        QStringLiteral("function application() view returns (address)"),
        QStringLiteral("function configured() view returns (bool)"),
        QStringLiteral("function memberPositions(address, uint256) view returns (uint256 initialKvn, uint256 "
                       "remainingKvn, uint256 gatewayKvn, uint256 bnbAccrued, uint256 bnbWithdrawn, uint256 "
                       "referencePrice, uint256 ladderAmount, uint256 ladderSold, uint256 lastSoldAt, uint16 "
                       "ladderSteps, bool entered, bool paused)"),
        QStringLiteral("function paused() view returns (bool)"),
        QStringLiteral("function withdrawBnb(uint256 lotId) nonpayable"),
        QStringLiteral("function gateway() view returns (address)"),
        QStringLiteral("function priceFeed() view returns (address)"),
        QStringLiteral("function saleStep(address, uint256) view returns (uint256, uint256)"),
    };
    return lines;
}

} // namespace qv
