// A saved invoice in a throw-away installation, the writer run on it, and the checks the NF-e
// request tests share: XPath over the request, its lines, and the authority's schema.
#pragma once

#include "invoice/chave_acesso.h"
#include <QDateTime>
#include "nfe/geraxml.h"
#include "platform/clock.h"
#include "platform/fs.h"
#include "platform/xml.h"
#include "shell/variaveis.h"
#include "support/dialog_script.h"
#include "support/temp_install.h"
#include "support/texto.h"
#include "support/xsd_check.h"
#include "testpaths.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMap>
#include <QProcess>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <memory>
#include <ostream>

namespace geraxml_teste {

using Colunas = QMap<QString, QVariant>;

// State 35, 12/12/2026, CNPJ 12345678000195, series 1, number 27, emission type 1.
inline const QString kChave = QStringLiteral("35261212345678000195550010000000271122026124");

// The fixture's key for a note issued in another month (yyMM): the key names its month.
inline QString ChaveDoMes(const char* aamm)
{
    const QString c = QString("35") + aamm + "12345678000195" + "55" + "001" + "000000027" + "1" + "12202612";
    return c + QString::number(saida::DigitoVerificadorChave(c));
}

// Validates the files with the authority's schema shipped in the checkout.
inline void ConfereXsd(const QStringList& arquivos) { EXPECT_TRUE(xsdcheck::Valida(arquivos)); }

class NotaXml : public testing::Test {
protected:
    TempInstall inst;
    DialogScript dialogos;
    std::unique_ptr<clk::TestClock> relogio;
    QTemporaryDir casos;        // copies of requests kept for one schema check at the end
    QStringList guardados;
    nfe::NotaTela tela;
    nfe::ResultadoXml resultado;
    QString xml;                // the request text
    xml::Document doc;

    void SetUp() override
    {
        relogio = std::make_unique<clk::TestClock>(QDateTime(QDate(2026, 12, 12), QTime(10, 20, 30)));
        const QString m = inst.dados() + "uninfe/";
        Var.PastaEnvio = m + "envio/";
        Var.PastaRetorno = m + "retorno/";
        Var.PastaAutorizados = m + "autorizados/";
        Var.PastaValidar = m + "validar/";
        Var.PastaEnviados = m + "enviados/";
        fs::CreateFolder(Var.PastaEnviados + "EmProcessamento");
        Var.ModoEmissao = "1";
        Var.EmitirNfe = "S";
        Var.FusoHorario = "-03:00";
        Var.UsaCest = "0";
        Var.UsaPartilhaIcms = "0";
        Var.PedeNrConversao = 0;
        Var.InformaNrConversao = "N";
        Var.TipoOperacaoExterior.clear();
        sql("delete from empresa");
        insere("empresa", {{"nmemp", "EMPRESA EMITENTE LTDA"}, {"nmfant", "EMITENTE"}, {"cpf", "12345678000195"},
                           {"RG", "123456785016"}, {"rua", "AV PAULISTA"}, {"nr", "1000"}, {"bairro", "BELA VISTA"},
                           {"cep", "01310100"}, {"cidade", "SAO PAULO"}, {"uf", "SP"}, {"fone", "1133334444"},
                           {"CDcid", "50308"}, {"cdUF", "35"}, {"CDpais", "1058"}, {"Crt", "3"},
                           {"inscmun", "1234567"}});
        auto cfop = [this](const char* c, const char* estado, const char* tipo) {
            insere("cfops", {{"cfop", c}, {"natop", "OPERACAO"}, {"estado", Q(estado)}, {"tipo", Q(tipo)}});
        };
        cfop("5102", "0 - Não", "0 - Saída");
        cfop("6102", "1 - Sim", "0 - Saída");
        cfop("1202", "0 - Não", "1 - Entrada");
        cfop("1102", "0 - Não", "1 - Entrada");
        cfop("5202", "0 - Não", "0 - Saída");
        cfop("3102", "1 - Sim", "1 - Entrada");
        cfop("7102", "1 - Sim", "0 - Saída");
        cfop("5933", "0 - Não", "0 - Saída");
        cfop("5656", "0 - Não", "0 - Saída");
        tela.txtchave = kChave;
        tela.txtSerie = "1";
        tela.txtnfnr = "27";
        tela.txtNatOp = "VENDA DE MERCADORIA";
        tela.txtpcons = Q("0 - Não");
        tela.txtemis = "1 - Normal";
        tela.txtVrNF = "R$ 100,00";
    }

    void insere(const QString& tabela, const Colunas& colunas)
    {
        QStringList nomes, marcas;
        QVariantList valores;
        for (auto it = colunas.begin(); it != colunas.end(); ++it) {
            nomes << it.key();
            marcas << "?";
            valores << it.value();
        }
        inst.banco()->Execute(QString("insert into %1 (%2) values (%3)").arg(tabela, nomes.join(','), marcas.join(',')),
                              valores);
    }
    static Colunas junta(Colunas base, const Colunas& outras)
    {
        for (auto it = outras.begin(); it != outras.end(); ++it)
            base.insert(it.key(), it.value());
        return base;
    }

    // The saved header: an in-state sale to a company, 100.00 of goods.
    void cabecalho(const Colunas& outras = {})
    {
        insere("nf_dados",
               junta({{"nfnr", "27"}, {"serie", "1"}, {"Chave", kChave}, {"ok", "N"}, {"dte", "2026-12-12"},
                      {"dts", "2026-12-12"}, {"hr", "14:30:00"}, {"tpop", "1"}, {"finemis", 1}, {"tpcons", "0"},
                      {"tpatend", "1"}, {"cdcli", 1}, {"nmcli", "CLIENTE TESTE LTDA"},
                      {"cpf", "11.222.333/0001-81"}, {"RG", "110042490114"}, {"rua", "RUA DAS FLORES"},
                      {"NRCLI", "100"}, {"bairro", "CENTRO"}, {"cidade", "SAO PAULO"}, {"uf", "SP"},
                      {"cep", "01001-000"}, {"cdUF", "35"}, {"CDCIDADE", "50308"}, {"CDpais", "1058"},
                      {"fone", "(11) 3333-4444"}, {"bcicms", 100}, {"vricms", 18}, {"vrnf", 100},
                      {"vrtlprod", 100}, {"vpis", 1.65}, {"vcofins", 7.6}, {"tipofrete", "9 - Sem Fre"},
                      {"natop", "VENDA DE MERCADORIA"}},
                     outras));
    }
    // The saved invoice issued on another day, the clock on it (the emission is not late): its
    // header's dates and key, and its items' date.
    void emitidaEm(const QDate& dia)
    {
        relogio->Set(QDateTime(dia, QTime(10, 20, 30)));
        tela.txtchave = ChaveDoMes(dia.toString("yyMM").toLatin1().constData());
        const QString d = dia.toString(Qt::ISODate);
        sql("update nf_dados set dte = ?, dts = ?, Chave = ?", {d, d, tela.txtchave});
        sql("update nf_corpo set dte = ?", {d});
    }
    // A product row: one unit at 100.00, CST 00 at 18%, PIS and COFINS taxed by rate.
    void item(const Colunas& outras = {})
    {
        insere("nf_corpo",
               junta({{"NrItemNF", 1}, {"nfnr", "27"}, {"serie", "1"}, {"tipoprod", "P"}, {"cdbarra", "789100"},
                      {"cdgtin", "SEM GTIN"}, {"dspro", "PRODUTO TESTE"}, {"ncm", "84713012"}, {"cest", ""},
                      {"cfop", "5102"}, {"un", "UN"}, {"cf", "1 - SIM"}, {"st", "00"}, {"origem", "0"},
                      {"qtde", 1}, {"vru", 100}, {"vrt", 100}, {"bcicms", 100}, {"Icms", 18}, {"vricms", 18},
                      {"cstpis", "1"}, {"PPIS", 1.65}, {"pis", 1.65}, {"cstcf", "1"}, {"PCOFINS", 7.6},
                      {"cofins", 7.6}, {"dte", "2026-12-12"}},
                     outras));
    }
    // A service row: 150.00 with ISS at 5%.
    void servico(const Colunas& outras = {})
    {
        insere("nf_corpo",
               junta({{"NrItemNF", 1}, {"nfnr", "27"}, {"serie", "1"}, {"tipoprod", "S"}, {"cdbarra", "SRV1"},
                      {"dspro", "SERVICO TESTE"}, {"ncm", "00"}, {"cfop", "5933"}, {"un", "UN"},
                      {"cf", "1 - Sim"}, {"qtde", 1}, {"vru", 150}, {"vrt", 150}, {"calciss", "1"}, {"iss", 5},
                      {"vriss", 7.5}, {"lc", "01.07"}, {"exigiss", "1"}, {"incfisciss", "2"},
                      {"dte", "2026-12-12"}},
                     outras));
    }
    void sql(const QString& comando, const QVariantList& valores = {}) { inst.banco()->Execute(comando, valores); }

    // The monitor takes the request at caminho and reports it refused (K-nfe.err), as it does
    // with a request it could not send: it is out no longer.
    static void RecusaPedido(const QString& caminho)
    {
        QFile::remove(caminho);
        const QString nome = QFileInfo(caminho).fileName();
        if (!nome.endsWith("-nfe.xml", Qt::CaseInsensitive) || Var.PastaRetorno.isEmpty())
            return;
        QDir().mkpath(Var.PastaRetorno);
        QFile erro(Var.PastaRetorno + nome.left(nome.size() - 8) + "-nfe.err");
        if (erro.open(QIODevice::WriteOnly))
            erro.write("Rejeicao: Falha no Schema XML da NF-e\r\n");
        erro.close();
        // Written whole a while ago: a report is read only once it settled.
        if (erro.open(QIODevice::ReadWrite))
            erro.setFileTime(QDateTime::currentDateTime().addSecs(-60), QFileDevice::FileModificationTime);
    }
    // The same for every request of the folder.
    static void TomaERecusa(const QString& pasta)
    {
        for (const QString& f : QDir(pasta).entryList(QDir::Files | QDir::Hidden))
            RecusaPedido(pasta + f);
    }
    // Runs the writer on the invoice as the monitor left it; on success reads the request.
    nfe::ResultadoXml gera()
    {
        xml.clear();
        // Each writing is a new hand-over: the monitor took the earlier request and refused it.
        TomaERecusa(Var.PastaEnvio);
        resultado = nfe::GeraXmlNfe(tela);
        if (resultado.ok()) {
            QFile f(resultado.caminho);
            EXPECT_TRUE(f.open(QIODevice::ReadOnly));
            xml = QString::fromUtf8(f.readAll());
            EXPECT_TRUE(doc.LoadString(xml)) << doc.errorText().toStdString();
        }
        return resultado;
    }
    // Runs the writer, expects a request and keeps a copy for the schema check.
    void geraOk(const QString& caso = {})
    {
        const auto r = gera();
        ASSERT_TRUE(r.ok()) << r.erro.toStdString();
        guarda(caso);
    }
    // The request was refused with a message holding each text, and nothing was written.
    void recusado(const QStringList& textos)
    {
        for (const QString& pasta : {Var.PastaEnvio, Var.PastaValidar})
            TomaERecusa(pasta);
        dialogos.expectMsg(textos.front());
        const auto r = gera();
        dialogos.verify();
        ASSERT_FALSE(r.ok());
        for (const QString& t : textos)
            EXPECT_TRUE(r.erro.contains(t)) << r.erro.toStdString() << " / " << t.toStdString();
        EXPECT_TRUE(QDir(Var.PastaEnvio).entryList(QDir::Files).isEmpty());
        EXPECT_TRUE(QDir(Var.PastaValidar).entryList(QDir::Files).isEmpty());
    }
    void guarda(const QString& caso = {})
    {
        const QString nome = casos.path() + "/" + QString::number(guardados.size() + 1) + "-" +
                             (caso.isEmpty() ? QString("caso") : QString(caso).replace(' ', '_')) + ".xml";
        QFile::copy(resultado.caminho, nome);
        guardados << nome;
    }
    void confereGuardados()
    {
        ConfereXsd(guardados);
        guardados.clear();
    }

    QString v(const QString& xpath) { return doc.SelectSingleNode(xpath).text(); }
    bool tem(const QString& xpath) { return !doc.SelectSingleNode(xpath).isNull(); }
    int conta(const QString& xpath) { return int(doc.SelectNodes(xpath).size()); }
    // The names of the element children of the node, in order.
    QStringList filhos(const QString& xpath)
    {
        QStringList r;
        for (const auto& n : doc.SelectSingleNode(xpath).children())
            r << n.name();
        return r;
    }
    QStringList linhas() const { return xml.split("\r\n"); }
    // The line holding the text, as written (indentation included).
    QString linha(const QString& contem) const
    {
        for (const QString& l : linhas())
            if (l.contains(contem))
                return l;
        return {};
    }
};

}  // namespace geraxml_teste
