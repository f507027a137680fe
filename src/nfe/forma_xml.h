// The form each written element of a fiscal document takes, in one place for every document
// kind the system writes (NF-e, MDF-e, CT-e, their events, the GNRE batch).
//
// The entry windows accept what a clerk types (masked documents, phones with brackets, postal
// codes with a hyphen, NCM with dots, identity numbers in the registration box) and the
// registers hold what older versions and imports stored; the authorities' schemas take digits
// of a given length. Each element listed here is put in its schema form when it is written:
// punctuation dropped, texts cut to the element's length. A value that cannot be made valid is
// left out when its element is optional, and refuses the whole request otherwise, before
// anything is written, with a message naming the field and the document.
#pragma once

#include <QString>
#include <QStringView>
#include <optional>
#include <vector>

namespace nfe {

enum class Leiaute { NFe, MDFe, CTe, Evento, GNRE };

// "NF-e", "MDF-e", "CT-e", "evento", "GNRE": the document a message names.
QString NomeLeiaute(Leiaute l);

enum class Forma {
    Digitos,   // digits only, between minimo and maximo of them; letters make it invalid
    Cnpj,      // a CNPJ: 12 digits or capital letters and 2 digits (the CT-e's: 14 digits)
    Ie,        // a state registration: digits (minimo..maximo) or, where aceitaIsento, ISENTO
    Texto,     // trimmed, cut to maximo characters
    Municipio, // an IBGE municipality code: 7 digits starting with a state's code (9999999 abroad)
};

struct RegraElemento {
    Leiaute leiaute;
    const char* grupo;  // the group the element is written in; "" for any group
    const char* tag;
    Forma forma;
    int minimo;
    int maximo;
    bool opcional;       // left out when empty or invalid; otherwise the request is refused
    bool aceitaIsento = false;
    const char* outraForma = nullptr;  // a second accepted digit count (NCM: 2 or 8)
};

// Every element the rule covers.
const std::vector<RegraElemento>& RegrasElementos();

// The rule of an element written inside grupo; nullptr when the writer builds the element's
// value itself (codes, dates, amounts, keys).
const RegraElemento* RegraDe(Leiaute l, QStringView grupo, QStringView tag);

// The value in the rule's form; nullopt when it cannot be made valid (empty included).
std::optional<QString> NaForma(const RegraElemento& r, const QString& valor);

// Whether an already written value has the rule's form (what the schema checks).
bool TemForma(const RegraElemento& r, const QString& escrito);

// The request refused: the message names the field, its group and the document.
struct FormaRecusada {
    QString mensagem;
};

// The box an element is typed in, in the clerk's words, with whose it is when the group says
// ("CEP do destinatário", "Placa do reboque"); "" when the element has no label.
QString RotuloElemento(QStringView grupo, QStringView tag);

QString MensagemForma(const RegraElemento& r, QStringView grupo, const QString& valor);

// The value as written, std::nullopt when the element is to be left out; throws FormaRecusada
// when it is required and cannot be made valid. Elements without a rule pass unchanged.
std::optional<QString> ValorDoElemento(Leiaute l, QStringView grupo, QStringView tag, const QString& valor);

}  // namespace nfe
