// The rules of the referenced documents of an invoice (table nfref) and of the supplier key
// lookup, free of widgets: the access-key check, the state list, the FunRural proposal and
// sentence, the supplier list item.
#pragma once

#include <QString>
#include <QStringList>
#include <optional>

namespace saida {

enum class ChaveReferencia {
    Valida,
    Tamanho,   // not exactly 44 characters
    Invalida,  // a character that is not a digit, or a check digit that does not match
};
// A typed key checked by the one check-digit routine of the keys (saida::ChaveAcessoValida).
ChaveReferencia ConfereChaveReferencia(const QString& chave);

// The 27 states as "AC-12": abbreviation, hyphen, IBGE code; the stored code is characters 4-5.
const QStringList& ListaUFsIbge();

// What the NF-e and producer dialogs propose for the FunRural contribution when they open.
struct PropostaFunRural {
    bool altera = false;  // false: both fields stay as the dialog opened (empty, no choice)
    bool beep = false;    // the settings file holds no number
    QString percentual;
    QString escolha;      // "0 - Não" or "1 - Sim"
};
// linhaArquivo: the last line of pFunRural.txt, nullopt when the file is missing.
// finalidade: the invoice's purpose entry ("1 - Normal"...); cfopsItens: the cfop of each
// product item in order (both read by the NF-e dialog only).
PropostaFunRural PropoeFunRural(const std::optional<QString>& linhaArquivo, bool dialogoProdutor,
                                const QString& finalidade, const QStringList& cfopsItens);

// "Funrural 2,30 % = R$ 23,00": the percentage as typed, the amount = products total x
// percentage / 100 in the currency format. A percentage or total that is not a number counts 0.
QString FraseFunRural(const QString& percentual, const QString& totalProdutos);

// The invoice message with its FunRural sentence replaced: any FunRural sentence already in
// it is taken out, the rest of the message kept, and frase (when not empty) added at its end.
QString MensagemComFunRural(const QString& mensagem, const QString& frase);

// A supplier line of the lookup list, 65 characters: the name in 50, "|", the CNPJ (its 14
// characters, letters kept) or the CPF's digits in 14 (blanks to the right).
QString ItemFornecedor(const QString& razao, const QString& cpf);
// The 14 characters from position 52 of a list line: the CNPJ of the supplier.
QString CnpjDoItem(const QString& item);

}  // namespace saida
