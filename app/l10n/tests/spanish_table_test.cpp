// The Spanish table: its fixed texts byte for byte, the keys it leaves English, and its templates
// putting each argument where the language puts it.
#include "l10n/texts.h"

#include <gtest/gtest.h>

#include <QString>

namespace qv {
namespace {

using namespace Qt::Literals::StringLiterals;

const S& spanish() {
    const S* table = S::forCode(u"es");
    EXPECT_NE(table, nullptr);
    return table ? *table : S::base();
}

struct Case {
    QString actual;
    QString expected;
};

TEST(SpanishTable, FixedTextsAreExactToTheCharacter) {
    const S& es = spanish();
    const Case cases[] = {
        {es.about_qova_pay(), u"Qova Pay te permite comprar fácilmente tarjetas de regalo con activos virtuales, utilizables al instante en más de 150.000 comercios."_s},
        {es.add(), u"Añadir"_s},
        {es.auth_store_banned_for(), u"Bloqueado por "_s},
        {es.auth_store_banned_minutes(), u" minutos"_s},
        {es.block_remaining(), u"1 bloque restante"_s},
        {es.camera_permission_is_required(), u"Se requiere permiso para usar la cámara.\nActívalo en la configuración de la aplicación."_s},
        {es.confirm_silent_payments_switch_node(), u"Tu nodo actual no es compatible con Silent Payments.\n\nCorvane Wallet cambiará a un nodo compatible durante el escaneo."_s},
        {es.deleteConnectionConfirmationPrompt(), u"¿Estás seguro de que quieres eliminar la conexión con"_s},
        {es.deuro_savings_subtitle(), u"Gana hasta un 10% de interés sobre tus tenencias de la stablecoin dEuro"_s},
        {es.disable_qova_2fa(), u"Desactivar Corvane 2FA"_s},
        {es.do_not_share_warning_text(), u"No compartas esto con nadie, ni siquiera con el soporte.\n\n¡Tus fondos pueden y serán robados!"_s},
        {es.error_dialog_content(), u"Vaya, se ha producido un error.\n\nPor favor, envía el informe de error a nuestro equipo de soporte para ayudarnos a mejorar la aplicación."_s},
        {es.error_text_node_port(), u"El puerto del nodo solo puede contener números entre 0 y 65535"_s},
        {es.error_text_node_proxy_address(), u"Por favor, introduzca <dirección IPv4>:<puerto>, por ejemplo 127.0.0.1:9050"_s},
        {es.error_text_wallet_name(), u"El nombre de la billetera solo puede contener letras, números y los símbolos _ y -\ny debe tener entre 1 y 33 caracteres"_s},
        {es.last_30_days(), u"Últimos 30 días"_s},
        {es.lightning_mode(), u"Modo relámpago"_s},
        {es.network_prefix_on(), u"en"_s},
        {es.pending(), u" (pendiente)"_s},
        {es.please_fill_totp(), u"Por favor, introduce el código de 8 dígitos que aparece en tu otro dispositivo"_s},
        {es.restore_title_from_hardware_wallet(), u"Monedero hardware    "_s},
        {es.resync_device(), u"Dispositivo de resincronización"_s},
        {es.secret_information_ahead_warning(), u"Esta información le pertenece únicamente a usted.\nNo lo compartas o perderás tus fondos."_s},
        {es.seed_display_path(), u"Configuración → Configuración de billetera → Recuperación y claves"_s},
        {es.seed_position_question_one(), u"¿Qué es la"_s},
        {es.seed_position_question_two(), u"palabra de tu frase de recuperación?"_s},
        {es.setup_2fa(), u"Configurar 2FA de Corvane"_s},
        {es.setup_2fa_text(), u"Corvane 2FA funciona utilizando TOTP como segundo factor de autenticación.\n\nEl TOTP de Corvane 2FA requiere SHA-512 y compatibilidad con 8 dígitos; esto proporciona mayor seguridad. Puedes encontrar más información y aplicaciones compatibles en la guía."_s},
        {es.silent_payments(), u"Pagos silenciosos"_s},
        {es.to_on_chain(), u"a on-chain"_s},
        {es.token(), u"Simbólico"_s},
        {es.token_decimal(), u"Decimales del token (ej.: USDT)"_s},
        {es.totp_2fa_failure(), u"Código incorrecto. Intenta con otro código o genera una nueva clave secreta. Usa una app 2FA compatible que admita códigos de 8 dígitos y SHA512."_s},
        {es.up_to(), u"Arriba a"_s},
        {es.use(), u"Cambiar a "_s},
        {es.username_length_error_1_64(), u"Los nombres de usuario deben contener entre 1 y 64 caracteres alfanuméricos."_s},
        {es.value(), u"Valor"_s},
        {es.wallet(), u"Cartera"_s},
        {es.wallets(), u"Carteras"_s},
        {es.welcome_to_qovapay(), u"¡Bienvenido a Qova Pay!"_s},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.actual, c.expected);
}

// Two distinct arguments, so a swapped, misplaced or dropped one shows in the comparison.
TEST(SpanishTable, FixedTemplatesPutTheirArgumentsWhereTheLanguageDoes) {
    const S& es = spanish();
    const QString a = u"⟨A⟩"_s;
    const QString b = u"⟨B⟩"_s;
    const Case cases[] = {
        {es.Blocks_remaining(a), u"⟨A⟩ bloques restantes"_s},
        {es.ambiguous_token_symbol_exception(a), u"Más de un token en esta billetera usa el símbolo ⟨A⟩. Deshabilite el token duplicado para que se pueda identificar el correcto antes de enviarlo."_s},
        {es.amount_is_below_minimum_limit(a), u"Tu saldo después de las comisiones sería inferior al importe mínimo necesario para el intercambio (⟨A⟩)"_s},
        {es.available_balance_short(a), u"Valor medio: ⟨A⟩"_s},
        {es.change_current_node(a), u"¿Estás seguro de que quieres cambiar el nodo actual a ⟨A⟩?"_s},
        {es.copied_key_to_clipboard(a), u"Se copió ⟨A⟩ al portapapeles"_s},
        {es.delete_wallet_confirm_message(a), u"¿Seguro que deseas eliminar la wallet ⟨A⟩?"_s},
        {es.do_not_have_enough_gas_asset(a), u"No tienes suficiente ⟨A⟩ para realizar una transacción con las condiciones actuales de la red blockchain. Necesitas más ⟨A⟩ para pagar las comisiones de la red blockchain, incluso si estás enviando un activo diferente."_s},
        {es.exchange_provider_unsupported(a), u"¡⟨A⟩ ya no es compatible!"_s},
        {es.extracted_address_content(a), u"Enviarás fondos a\n⟨A⟩"_s},
        {es.failed_authentication(a), u"Falló la autenticación. ⟨A⟩"_s},
        {es.insufficient_lamports(a), u"No tienes suficiente SOL para cubrir la transacción y la comisión de transacción. Necesitas al menos ⟨A⟩ SOL. Por favor, añade más SOL a tu billetera o reduce la cantidad de SOL que estás enviando"_s},
        {es.max_amount(a), u"Máx.: ⟨A⟩"_s},
        {es.min_amount(a), u"Mín.: ⟨A⟩"_s},
        {es.minutes_to_pin_code(a), u"⟨A⟩ minutos"_s},
        {es.network_address_detected(a), u"⟨A⟩ dirección detectada"_s},
        {es.no_buy_providers(a), u"No se encontraron proveedores para ⟨A⟩."_s},
        {es.provider_error(a), u"Error de ⟨A⟩"_s},
        {es.qr_parts_scanned(a, b), u"Escaneadas ⟨A⟩ de ⟨B⟩ partes del código QR"_s},
        {es.recipient_account_creation_fee(a), u"Se necesita ⟨A⟩ adicional para crear una cuenta simbólica para el destinatario, porque aún no tiene una."_s},
        {es.recipient_number(a), u"Destinatario ⟨A⟩"_s},
        {es.router_no_route(a), u"No se ha definido ninguna ruta para ⟨A⟩"_s},
        {es.send_to_network(a), u"Enviar a ⟨A⟩"_s},
        {es.send_to_network_description(a, b), u"¿Le gustaría cambiar a su billetera ⟨A⟩ o intercambiar sus fondos de ⟨B⟩ por este pago?"_s},
        {es.silent_payments_scanned_tip(a), u"¡Escaneado hasta la punta de la cadena! (⟨A⟩)"_s},
        {es.swap_from_network(a), u"Intercambiar desde ⟨A⟩"_s},
        {es.swap_from_network_description(a, b), u"Para enviar fondos a la red ⟨A⟩, deberá intercambiar sus fondos de ⟨B⟩. ¿Quieres continuar?"_s},
        {es.swap_unavailable_needs_network_wallet(a), u"Este tipo de dirección no puede recibir fondos de un swap. Necesitas una billetera ⟨A⟩ para enviar a esta dirección."_s},
        {es.swap_unavailable_switch_to_network(a), u"Este tipo de dirección no puede recibir fondos de un swap. Cambie a su billetera ⟨A⟩ para continuar."_s},
        {es.switchToWCCompatibleWallet(a), u"Cambie a una billetera compatible con WalletConnect e inténtelo nuevamente (⟨A⟩)."_s},
        {es.switch_to_x_wallet(a), u"Cambiar a ⟨A⟩ Wallet"_s},
        {es.trade_for_not_created(a), u"No se ha creado el intercambio de ⟨A⟩."_s},
        {es.trade_id_not_found(a, b), u"Intercambio ⟨A⟩ de ⟨B⟩ no encontrado."_s},
        {es.transaction_details_copied(a), u"⟨A⟩ copiado al portapapeles"_s},
        {es.tx_wrong_balance_exception(a), u"No tienes suficiente ⟨A⟩ para enviar esta cantidad."_s},
        {es.tx_wrong_balance_with_amount_exception(a, b), u"No tienes suficiente ⟨A⟩ para enviar el importe total de ⟨B⟩"_s},
        {es.unsupported_network_requested(a), u"Esta solicitud de pago es para una red que no admitimos (ID de cadena ⟨A⟩)."_s},
        {es.wallet_list_failed_to_load(a, b), u"No se pudo cargar la cartera ⟨A⟩. ⟨B⟩"_s},
        {es.wallet_list_failed_to_remove(a, b), u"No se pudo eliminar la billetera ⟨A⟩. ⟨B⟩"_s},
        {es.wallet_list_loading_wallet(a), u"Cargando la billetera ⟨A⟩"_s},
        {es.wallet_list_removing_wallet(a), u"Eliminando la billetera ⟨A⟩"_s},
        {es.wc_connected_to(a), u"Conectado a ⟨A⟩"_s},
        {es.wc_permission_other(a), u"Otro: ⟨A⟩"_s},
        {es.wc_sign_all_count(a), u"Firmar los ⟨A⟩ mensajes"_s},
        {es.wc_would_like_to_connect_to(a), u"⟨A⟩ desea conectarse"_s},
        {es.wc_would_like_to_sign(a), u"⟨A⟩ quiere firmar"_s},
        // An empty argument adds nothing: the trailing blank stays.
        {es.failed_authentication(QString()), u"Falló la autenticación. "_s},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.actual, c.expected);
}

TEST(SpanishTable, KeysWithoutASpanishTextShowTheEnglishOne) {
    const S& es = spanish();
    const S& en = S::base();
    const QString a = u"⟨A⟩"_s;
    const QString b = u"⟨B⟩"_s;
    const Case cases[] = {
        {es.trezor_locktime_notice(), en.trezor_locktime_notice()},
        {es.archive_account_title(), en.archive_account_title()},
        {es.accounts_education_understand_continue(), en.accounts_education_understand_continue()},
        {es.walletConnect(), en.walletConnect()},
        {es.tokenID(), u"ID"_s},
        {es.trade_details_id(), u"ID"_s},
        {es.accounts_education_progress(a, b), en.accounts_education_progress(a, b)},
        {es.accounts_home_promo_title(a), en.accounts_home_promo_title(a)},
        {es.make_sure_you_migrated(a), en.make_sure_you_migrated(a)},
        {es.picker_section_tokens_standard(a), en.picker_section_tokens_standard(a)},
        {es.support_will_soon_be_removed(a), en.support_will_soon_be_removed(a)},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.actual, c.expected);
}

// The short control labels: removing reads as deleting; clearing, closing, dismissing and ignoring
// each say something of their own.
TEST(SpanishTable, ControlLabelsShareTextOnlyWhereTheyMeanTheSame) {
    const S& es = spanish();
    EXPECT_EQ(es.remove(), es.delete_());
    for (const QString& own : {es.clear(), es.close(), es.dismiss(), es.ignor()})
        EXPECT_NE(own, es.delete_()) << own.toStdString();
    EXPECT_NE(es.cancel(), S::base().cancel());
    EXPECT_NE(es.today(), S::base().today());
}

} // namespace
} // namespace qv
