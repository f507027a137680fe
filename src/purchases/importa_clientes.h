// The customer import from NF-e files, free of windows: the recipient of a file, the
// scratch list Clientes of bdtmpxml.mdb, and the registration of the listed recipients as
// customers of clientes.
#pragma once

#include "platform/db.h"
#include "purchases/leitura_xml.h"

#include <QString>
#include <QStringList>
#include <functional>

namespace compras {

// The recipient (dest group of the signed infNFe) of one note, each value trimmed and stripped of accents, names
// and places in capitals. cpf is the masked CNPJ or CPF, "" when the file gives neither or
// its check digits fail. Every value is "" when the file has no dest group.
struct DestinatarioXml {
    QString cpf, razao, fantasia, rua, nr, bairro, cmun, cidade, uf, cep, fone, rg, email;
};
DestinatarioXml LeDestinatarioXml(const NotaXml& nota);

// Adds one row to Clientes, with the name of the file it was captured from.
void GravaDestinatario(db::Database& tmp, const DestinatarioXml& d, const QString& arquivo = {});
// Deletes every row of Clientes.
void LimpaDestinatarios(db::Database& tmp);

struct CadastroClientes {
    int cadastrados = 0;
    int existentes = 0;    // a party of any kind had the document: left unchanged
    int semDocumento = 0;  // left in the list: no valid CPF/CNPJ to register or match them by
    // Why nothing was registered: a listed recipient whose municipality the one rule refuses
    // (importapartes::MunicipioRecusado), named by its line in the list, its file and its code;
    // empty where the list was registered.
    QString recusa;
};

// Adds every listed recipient whose document is on no party as a customer ("C"), in razao
// order and in one transaction (registers/importapartes.h, mode Novos), then takes every
// recipient with a document off the list. A list with a recipient whose municipality the one
// rule refuses registers none and stays whole (recusa says which). progresso(feitos, total) runs
// between rows.
// Throws db::DbError; nothing is registered and the list is whole then.
CadastroClientes CadastraClientes(const db::DatabasePtr& dados, db::Database& tmp,
                                  const std::function<void(int, int)>& progresso = {});

}  // namespace compras
