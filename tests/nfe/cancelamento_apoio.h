// What the cancellation tests share: an installation with the signing monitor's folders and
// its stand-in answering cancellations, the issuer, an authorised invoice with its items and
// products, and its authorised archive.
#pragma once

#include "support/documento_valido.h"
#include "emissao_apoio.h"
#include "nfe/cancelamento.h"
#include "nfe/estado_inutilizacao.h"
#include "nfe/frmnfcancela.h"
#include "nfe/inutilizacao.h"
#include "invoice/item_nota.h"
#include "standin_uninfe_cancelamento.h"

#include <QPushButton>

namespace cancela {

using emissao::kChave;
inline const QString kProtocolo = QStringLiteral("135240000012345");
inline const QString kJustificativa = QStringLiteral("ERRO NA DIGITAÇÃO DO CLIENTE");

// NF-e 1/123's cancellation registered by the authority on 06/05/2024, recorded as the
// cancellation window records it.
inline void GravaCancelamentoDaNota123(db::Database& banco)
{
    nfe::cancelamento::CopiaNota c;
    c.serie = "1";
    c.nfnr = "123";
    c.motivo = kJustificativa;
    c.dte = QDate(2024, 5, 6);
    ASSERT_EQ(nfe::cancelamento::Grava(banco, saida::CadastroProdutos::Atual(), c, QDate(2024, 5, 6)).registro,
              nfe::cancelamento::Registro::Gravado);
}

class Base {
public:
    Base()
    {
        standin::RegistraCancelamento(*e.monitor);
        auto b = e.inst.banco();
        b->Execute("delete from empresa");
        b->Execute("insert into empresa (nmemp, cpf, cdUF) values ('EMITENTE', '12345678000195', '35')");
        Var.Ambiente = QStringLiteral("2");
        Var.HorarioVerao = QStringLiteral("0");
        e.inst.escreveDados("nf.ini", {"01 - Modelo 1", "00 - NFe"});
    }

    // Invoice 123 of series 1, issued on 06/05/2024, a sale: two boxes of 12 of product A
    // (24 units out of the stock), 2.5 of product B (a row saved before the unit factor was
    // kept: its product's factor, 1, counts), one of product C (did not move) and a service.
    // Saved as the invoice window saves it, handed over, then taken to the state ok says by
    // the roads that record it: "S" authorised from the archive the monitor files in the month
    // folder 052024 (its protocol kProtocolo; arquivo false takes it away afterwards), "D"
    // denied from its denied copy, "C" authorised then cancelled, "I" voided, "N" waiting.
    void notaAutorizada(const QString& ok = QStringLiteral("S"), bool arquivo = true)
    {
        auto b = e.inst.banco();
        b->Execute("insert into nf_dados (nfnr, serie, Chave, cdcli, nmcli, cpf, RG, rua, NRCLI, bairro, cep, cidade, "
                   "uf, fone, dte, ok) values ('123', '1', ?, 7, 'CLIENTE TESTE LTDA', "
                   "'12.345.678/0001-95', 'ISENTO', 'RUA DAS FLORES', '100', 'CENTRO', '13000-000', 'CAMPINAS', "
                   "'SP', '(19) 3333-4444', '2024-05-06', 'N')",
                   {kChave});
        b->Execute("insert into nf_controle (nfnr, serie, cdcli, nmcli, ok) values ('123', '1', 7, 'CLIENTE TESTE LTDA', 'N')");
        const char* item = "insert into nf_corpo (nfnr, serie, NrItemNF, tipoprod, cdbarra, dspro, qtde, movest, "
                           "tipop, qtum, un) values ('123', '1', ?, ?, ?, ?, ?, ?, '0', ?, ?)";
        b->Execute(item, {1, "P", "A1", "PRODUTO A", 2.0, "1", 12.0, "CX"});
        b->Execute(item, {2, "P", "B2", "PRODUTO B", 2.5, "1", 0.0, "UN"});
        b->Execute(item, {3, "P", "C3", "PRODUTO C", 1.0, "0", 1.0, "UN"});
        b->Execute(item, {4, "S", "A1", "SERVICO COM CODIGO DE PRODUTO", 9.0, "1", 1.0, "UN"});
        for (const char* p : {"A1", "B2", "C3"})
            b->Execute("insert into produtos (cdbarra, dspro, qtde) values (?, 'X', 10)", {QString::fromLatin1(p)});
        if (ok == QLatin1String("I")) {
            ASSERT_EQ(nfe::inut::Registra(b, "1", "123", QDate(2024, 5, 6)), QString());
            return;
        }
        ASSERT_TRUE(nfe::estado::RegistraEntrega(b, "1", "123", 1, kChave));
        if (ok == QLatin1String("N"))
            return;
        if (ok == QLatin1String("D")) {
            ASSERT_TRUE(e.registraResposta(kChave, "110").gravado);
            return;
        }
        const QString autorizado = e.pastas.autorizados + "052024/" + kChave + "-procNFe.xml";
        ASSERT_TRUE(e.monitor->Grava(autorizado, documento_valido::ProcNFe(kChave, "2", "100", kProtocolo)));
        ASSERT_TRUE(nfe::estado::RegistraProtocolo(b, "1", "123", autorizado).gravado);
        if (!arquivo) {
            ASSERT_TRUE(fs::DeleteFile(autorizado));
        }
        if (ok == QLatin1String("C"))
            GravaCancelamentoDaNota123(*b);
    }

    double estoque(const QString& codigo)
    {
        return e.inst.banco()->Scalar("select qtde from produtos where cdbarra = ?", {codigo}).toDouble();
    }
    int canceladas()
    {
        return e.inst.banco()->Scalar("select count(*) from nf_cancelada").toInt();
    }
    QString arquivoEvento(const QString& mes = QStringLiteral("052024")) const
    {
        return e.pastas.autorizados + mes + "/" + kChave + "_110111_01-ProcEventoNfe.xml";
    }
    // The event archive as the monitor files it.
    void arquivaEvento(const QString& mes = QStringLiteral("052024"))
    {
        ASSERT_TRUE(fs::CreateFolder(e.pastas.autorizados + mes, true));
        ASSERT_TRUE(text::WriteFileAtomic(arquivoEvento(mes),
                                          standin::ProcEventoCancelamento("<evento><infEvento><tpAmb>2</tpAmb><chNFe>"
                                                                              + kChave.toLatin1()
                                                                              + "</chNFe></infEvento></evento>",
                                                                          "135", "135240000099999")));
    }

    emissao::Estrada e;
};

// Types the series and number, as the clerk does, and leaves the number box.
inline void abreNota(frmnfcancela& w, const QString& serie = QStringLiteral("1"),
                     const QString& numero = QStringLiteral("123"))
{
    w.txtSerie->setFocus();
    w.txtSerie->setText(serie);
    w.txtnfnr->setFocus();
    w.txtnfnr->setText(numero);
    w.txtMotivo->setFocus();
    QCoreApplication::processEvents();
}

}  // namespace cancela
