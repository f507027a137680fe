#include "transport/mdfe_pagamento.h"

#include "nfe/forma_xml.h"
#include "platform/dialogs.h"
#include "platform/schema.h"
#include "platform/vb.h"
#include "shell/rotinas.h"

#include <cmath>

namespace mdfe {

namespace {

QString PagTexto(const QVariant& v) { return v.isNull() ? QString() : v.toString().trimmed(); }

// Only amounts a layout field holds are counted: anything else is refused before.
bool PagValorOk(double v) { return v > 0 && v < vb::kLimiteDigitado; }

qint64 PagCentavos(double v)
{
    if (!std::isfinite(v) || std::fabs(v) >= vb::kLimiteDigitado)
        throw vb::Overflow();
    return std::llround(v * 100);
}

QString PagValor(double v) { return vb::Format(v, "#,##0.00"); }

Recusa PagRecusa(const QString& mensagem) { return Recusa{mensagem, dlg::vbExclamation, dlg::kAtencao}; }

bool PagDocumentoValido(const QString& doc)
{
    const QString d = rotinas::TiraMascara(doc.trimmed());
    return (rotinas::SoDigitos(d, 11) || rotinas::FormaCnpj(d.toUpper())) && rotinas::ValidarCpfCnpj(d).valido;
}

// The documents the request carries: CT-e and NF-e keys (any other model is not written).
struct PagDocs {
    int cte = 0, nfe = 0;
    QString ufFora, chaveFora;  // the first document unloaded in another state
};

PagDocs LeDocsManifesto(db::Database& banco, const QString& serie, const QString& numero, const QString& ufDescarga)
{
    PagDocs d;
    auto rs = banco.OpenRecordset(QStringLiteral("select Chave, uf from MDFNF where serie = ? and mdfnr = ? order by seq"),
                                  {serie, numero});
    for (; !rs.Eof(); rs.MoveNext()) {
        const QString chave = rs["Chave"].toString().trimmed();
        const QString modelo = chave.mid(20, 2);
        if (modelo == QLatin1String("57"))
            ++d.cte;
        else if (modelo == QLatin1String("55"))
            ++d.nfe;
        else
            continue;
        const QString uf = rs["uf"].toString().trimmed().mid(2, 2);
        if (d.ufFora.isNull() && uf.compare(ufDescarga, Qt::CaseInsensitive) != 0) {
            d.ufFora = uf;
            d.chaveFora = chave;
        }
    }
    return d;
}

}  // namespace

const QStringList& ItensComponentePag()
{
    static const QStringList itens{QStringLiteral("01 - Vale Pedágio"), QStringLiteral("02 - Impostos, taxas e contribuições"),
                                   QStringLiteral("03 - Despesas"), QStringLiteral("04 - Frete"),
                                   QStringLiteral("99 - Outros")};
    return itens;
}

void GaranteTabelasPagamento(db::Database& banco)
{
    const QString arquivo = QStringLiteral("dados.mdb");
    banco.EnsureSchema(QStringLiteral("select docCIOT from MDFPag where 0 = 1"),
                       {schema::Statement(arquivo, QStringLiteral("CREATE TABLE MDFPag")),
                        schema::Statement(arquivo, QStringLiteral("CREATE UNIQUE INDEX MDFPag_manifesto"))});
    banco.EnsureSchema(QStringLiteral("select valor from MDFPagItem where 0 = 1"),
                       {schema::Statement(arquivo, QStringLiteral("CREATE TABLE MDFPagItem")),
                        schema::Statement(arquivo, QStringLiteral("CREATE INDEX MDFPagItem_manifesto"))});
}

std::optional<Pagamento> LePagamento(db::Database& banco, const QString& serie, const QString& numero)
{
    GaranteTabelasPagamento(banco);
    auto rs = banco.OpenRecordset(QStringLiteral("select * from MDFPag where serie = ? and mdfnr = ?"), {serie, numero});
    if (rs.Eof())
        return std::nullopt;
    Pagamento p;
    p.nome = PagTexto(rs["xNome"].value());
    p.documento = PagTexto(rs["doc"].value());
    p.contrato = rs["vContrato"].toDouble();
    p.indPag = PagTexto(rs["indPag"].value());
    p.banco = PagTexto(rs["codBanco"].value());
    p.agencia = PagTexto(rs["codAgencia"].value());
    p.cnpjIpef = PagTexto(rs["CNPJIPEF"].value());
    p.pix = PagTexto(rs["PIX"].value());
    p.ciot = PagTexto(rs["CIOT"].value());
    p.docCiot = PagTexto(rs["docCIOT"].value());
    rs.Close();
    auto it = banco.OpenRecordset(
        QStringLiteral("select tipo, codigo, descr, dvenc, valor from MDFPagItem where serie = ? and mdfnr = ? order by seq"),
        {serie, numero});
    for (; !it.Eof(); it.MoveNext()) {
        if (PagTexto(it["tipo"].value()) == QLatin1String("P"))
            p.parcelas.push_back({PagTexto(it["codigo"].value()),
                                  QDate::fromString(PagTexto(it["dvenc"].value()), Qt::ISODate), it["valor"].toDouble()});
        else
            p.componentes.push_back({PagTexto(it["codigo"].value()), it["valor"].toDouble(), PagTexto(it["descr"].value())});
    }
    return p;
}

void RemovePagamento(const db::DatabasePtr& banco, const QString& serie, const QString& numero)
{
    GaranteTabelasPagamento(*banco);
    db::Repete(banco, [&] {
        db::Transaction t(banco);
        banco->Execute(QStringLiteral("delete from MDFPagItem where serie = ? and mdfnr = ?"), {serie, numero});
        banco->Execute(QStringLiteral("delete from MDFPag where serie = ? and mdfnr = ?"), {serie, numero});
        t.Commit();
        return 0;
    });
}

void GravaPagamento(const db::DatabasePtr& banco, const QString& serie, const QString& numero, const Pagamento& p)
{
    GaranteTabelasPagamento(*banco);
    db::Repete(banco, [&] {
        db::Transaction t(banco);
        banco->Execute(QStringLiteral("delete from MDFPagItem where serie = ? and mdfnr = ?"), {serie, numero});
        banco->Execute(QStringLiteral("delete from MDFPag where serie = ? and mdfnr = ?"), {serie, numero});
        banco->Execute(QStringLiteral("insert into MDFPag (serie, mdfnr, xNome, doc, vContrato, indPag, codBanco, "
                                      "codAgencia, CNPJIPEF, PIX, CIOT, docCIOT) values (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)"),
                       {serie, numero, p.nome.trimmed(), p.documento.trimmed(), p.contrato, p.indPag, p.banco.trimmed(),
                        p.agencia.trimmed(), p.cnpjIpef.trimmed(), p.pix.trimmed(), p.ciot.trimmed(), p.docCiot.trimmed()});
        const QString insere = QStringLiteral("insert into MDFPagItem (serie, mdfnr, tipo, codigo, descr, dvenc, valor) "
                                              "values (?, ?, ?, ?, ?, ?, ?)");
        for (const ComponentePag& c : p.componentes)
            banco->Execute(insere, {serie, numero, QStringLiteral("C"), c.tipo, c.descricao.trimmed(), QVariant(), c.valor});
        for (const ParcelaPag& c : p.parcelas)
            banco->Execute(insere, {serie, numero, QStringLiteral("P"), c.numero, QVariant(), db::DateIso(c.vencimento), c.valor});
        t.Commit();
        return 0;
    });
}

std::optional<Recusa> ConferePagamento(const Pagamento& p)
{
    if (!PagDocumentoValido(p.documento))
        return PagRecusa(QStringLiteral("CPF/CNPJ do responsável pelo pagamento inválido!"));
    if (!p.nome.trimmed().isEmpty() && p.nome.trimmed().size() < 2)
        return PagRecusa(QStringLiteral("Nome do responsável pelo pagamento incorreto (de 2 a 60 letras)!"));
    if (p.componentes.empty())
        return PagRecusa(QStringLiteral("Informe os componentes do pagamento (tipo e valor)!"));
    qint64 componentes = 0;
    for (const ComponentePag& c : p.componentes) {
        bool conhecido = false;
        for (const QString& item : ItensComponentePag())
            conhecido |= c.tipo.size() == 2 && item.startsWith(c.tipo);
        if (!conhecido)
            return PagRecusa(QStringLiteral("Tipo do componente do pagamento incorreto: %1!").arg(c.tipo));
        if (!PagValorOk(c.valor))
            return PagRecusa(QStringLiteral("Valor do componente %1 do pagamento incorreto!").arg(c.tipo));
        if (c.tipo == QLatin1String("99") && c.descricao.trimmed().size() < 2)
            return PagRecusa(QStringLiteral("Informe a descrição do componente 99 - Outros do pagamento!"));
        componentes += PagCentavos(c.valor);
    }
    if (!PagValorOk(p.contrato))
        return PagRecusa(QStringLiteral("Valor do contrato incorreto!"));
    if (PagCentavos(p.contrato) != componentes)
        return PagRecusa(QStringLiteral("Valor do contrato (%1) difere da soma dos componentes do pagamento (%2)!")
                             .arg(PagValor(p.contrato), PagValor(double(componentes) / 100)));
    if (p.indPag == QLatin1String("0")) {
        if (!p.parcelas.empty())
            return PagRecusa(QStringLiteral("Pagamento à vista não tem parcelas: exclua as parcelas ou escolha a prazo!"));
    } else if (p.indPag == QLatin1String("1")) {
        if (p.parcelas.empty())
            return PagRecusa(QStringLiteral("Pagamento a prazo: informe as parcelas (vencimento e valor)!"));
        qint64 parcelas = 0;
        for (const ParcelaPag& c : p.parcelas) {
            if (!c.vencimento.isValid())
                return PagRecusa(QStringLiteral("Vencimento da parcela %1 incorreto!").arg(c.numero));
            if (!PagValorOk(c.valor))
                return PagRecusa(QStringLiteral("Valor da parcela %1 incorreto!").arg(c.numero));
            parcelas += PagCentavos(c.valor);
        }
        if (parcelas != componentes)
            return PagRecusa(QStringLiteral("Soma das parcelas (%1) difere do valor do contrato (%2)!")
                                 .arg(PagValor(double(parcelas) / 100), PagValor(p.contrato)));
    } else {
        return PagRecusa(QStringLiteral("Informe a forma do pagamento: 0 - à vista ou 1 - a prazo!"));
    }
    const bool banco = !p.banco.trimmed().isEmpty() || !p.agencia.trimmed().isEmpty();
    const bool ipef = !p.cnpjIpef.trimmed().isEmpty();
    const bool pix = !p.pix.trimmed().isEmpty();
    if (int(banco) + int(ipef) + int(pix) != 1)
        return PagRecusa(QStringLiteral("Informe um só meio de pagamento: Banco e Agência, CNPJ da Instituição de "
                                        "Pagamento ou Chave PIX!"));
    if (banco && (p.banco.trimmed().size() < 3 || p.banco.trimmed().size() > 5 || p.agencia.trimmed().isEmpty() ||
                  p.agencia.trimmed().size() > 10))
        return PagRecusa(QStringLiteral("Banco (3 a 5 caracteres) e Agência (até 10) do pagamento incorretos!"));
    if (ipef && !(rotinas::SoDigitos(rotinas::TiraMascara(p.cnpjIpef.trimmed()), 14) && PagDocumentoValido(p.cnpjIpef)))
        return PagRecusa(QStringLiteral("CNPJ da Instituição de Pagamento inválido!"));
    if (pix && (p.pix.trimmed().size() < 2 || p.pix.trimmed().size() > 60))
        return PagRecusa(QStringLiteral("Chave PIX incorreta (de 2 a 60 caracteres)!"));
    if (!p.ciot.trimmed().isEmpty())
        if (const QString r = RecusaCiot(p.ciot, p.docCiot); !r.isEmpty())
            return PagRecusa(r);
    if (!p.docCiot.trimmed().isEmpty() && !PagDocumentoValido(p.docCiot))
        return PagRecusa(QStringLiteral("CPF/CNPJ do responsável pelo CIOT inválido!"));
    return std::nullopt;
}

void GravaCiot(const db::DatabasePtr& banco, const QString& serie, const QString& numero, const QString& ciot,
               const QString& documento)
{
    GaranteTabelasPagamento(*banco);
    const QString doc = rotinas::TiraMascara(documento.trimmed());
    db::Repete(banco, [&] {
        db::Transaction t(banco);
        if (banco->Scalar(QStringLiteral("select 1 from MDFPag where serie = ? and mdfnr = ?"), {serie, numero}).isValid())
            banco->Execute(QStringLiteral("update MDFPag set CIOT = ?, docCIOT = ? where serie = ? and mdfnr = ?"),
                           {ciot.trimmed(), doc, serie, numero});
        else
            banco->Execute(QStringLiteral("insert into MDFPag (serie, mdfnr, CIOT, docCIOT) values (?, ?, ?, ?)"),
                           {serie, numero, ciot.trimmed(), doc});
        t.Commit();
        return 0;
    });
}

bool PagamentoInformado(const Pagamento& p)
{
    return !p.documento.trimmed().isEmpty();
}

QString RecusaCiot(const QString& ciot, const QString& documento)
{
    if (!rotinas::SoDigitos(ciot.trimmed(), 12))
        return QStringLiteral("CIOT incorreto: são 12 dígitos!");
    if (documento.trimmed().isEmpty())
        return QStringLiteral("Informe o CPF/CNPJ do responsável pelo CIOT!");
    if (!PagDocumentoValido(documento))
        return QStringLiteral("CPF/CNPJ do responsável pelo CIOT inválido!");
    return {};
}

bool VeiculoDeTac(db::Database& banco, const QString& serie, const QString& numero, const QVariantMap& cab)
{
    QStringList veiculos{QStringLiteral("T")};
    if (!PagTexto(cab.value(QStringLiteral("placar"))).isEmpty())
        veiculos << QStringLiteral("R");
    for (const QString& v : veiculos) {
        // The request carries the first owner keyed of each vehicle.
        auto rs = banco.OpenRecordset(QStringLiteral("select rntrc, tpdono from MDFPropV where serie = ? and mdfnr = ? and "
                                                     "substr(tpveic, 1, 1) = ? order by seq limit 1"),
                                      {serie, numero, v});
        if (rs.Eof())
            continue;
        const QString tipo = PagTexto(rs["tpdono"].value()).left(1);
        if ((tipo == QLatin1String("0") || tipo == QLatin1String("1")) && !PagTexto(rs["rntrc"].value()).isEmpty())
            return true;
    }
    return false;
}

std::optional<Recusa> ConfereRegras(db::Database& banco, const QString& serie, const QString& numero,
                                    const QVariantMap& cab)
{
    auto texto = [&cab](const char* coluna) { return PagTexto(cab.value(QString::fromLatin1(coluna))); };
    const QString ufDescarga = texto("ufdesc").mid(2, 2);
    const PagDocs docs = LeDocsManifesto(banco, serie, numero, ufDescarga);
    if (!docs.ufFora.isNull())
        return PagRecusa(QStringLiteral("Erro! O documento %1 descarrega em %2, fora da UF de descarga do MDF-e (UF Desc. "
                                        "%3)! O MDF-e tem uma só UF de descarga: exclua o documento e emita outro MDF-e "
                                        "para ele.")
                             .arg(docs.chaveFora, docs.ufFora.isEmpty() ? QStringLiteral("UF em branco") : docs.ufFora,
                                  ufDescarga));
    if (texto("tprod").left(2).toInt() == 3 && texto("placar").isEmpty())
        return PagRecusa(QStringLiteral("Erro! Cavalo mecânico (Tipo do Rodado 03) sem reboque: informe a Reboque Placa "
                                        "ou outro Tipo do Rodado!"));
    const bool prestador = texto("tpemit").left(1) == QLatin1String("1");
    if (prestador) {
        if (docs.nfe > 0)
            return PagRecusa(QStringLiteral("Erro! Emitente prestador de serviço (Tp.Emitente 1) relaciona CT-e, não NF-e: "
                                            "exclua as NF-e ou escolha Tp.Emitente 2 (carga própria)!"));
        const std::pair<const char*, const char*> seguro[] = {{"cnpjsegur", "Cnpj.Seguradora"}, {"nmsegur", "Nome Seg."},
                                                              {"noap", "No Apol."}, {"noav", "No Averbação"}};
        for (const auto& [coluna, campo] : seguro)
            if (texto(coluna).isEmpty())
                return PagRecusa(QStringLiteral("Erro! Emitente prestador de serviço (Tp.Emitente 1) deve informar o "
                                                "seguro da carga: preencha %1!").arg(QString::fromUtf8(campo)));
    }
    if (texto("tpemit").left(1) == QLatin1String("2") && docs.cte > 0)
        return PagRecusa(QStringLiteral("Erro! Emitente de carga própria (Tp.Emitente 2) relaciona NF-e, não CT-e: exclua "
                                        "os CT-e ou escolha Tp.Emitente 1 (prestador de serviço)!"));
    // A full load: a carrier's manifest of one document.
    const bool lotacao = prestador && docs.cte + docs.nfe == 1;
    const nfe::RegraElemento* ncm = nfe::RegraDe(nfe::Leiaute::MDFe, u"prodPred", u"NCM");
    if (lotacao && (!ncm || !nfe::NaForma(*ncm, texto("ncm"))))
        return PagRecusa(QStringLiteral("Erro! MDF-e de carga lotação (um só documento): informe o NCM do Produto "
                                        "Predominante!"));
    // The full load's places: the authority refuses the manifest without them.
    if (lotacao) {
        struct Local {
            const char* coluna;
            const char16_t* grupo;
            const char* campo;
        };
        const Local locais[] = {{"cepcar", u"infLocalCarrega", "CEP Carregamento"},
                                {"cepdes", u"infLocalDescarrega", "CEP Descarga"}};
        QStringList faltam;
        for (const auto& [coluna, grupo, campo] : locais) {
            const nfe::RegraElemento* cep = nfe::RegraDe(nfe::Leiaute::MDFe, grupo, u"CEP");
            if (!cep || !nfe::NaForma(*cep, texto(coluna)))
                faltam << QString::fromUtf8(campo);
        }
        if (!faltam.isEmpty())
            return PagRecusa(QStringLiteral("Erro! MDF-e de carga lotação (um só documento): informe %1 (8 dígitos), "
                                            "os locais de carregamento e de descarga da carga!")
                                 .arg(faltam.join(QStringLiteral(" e "))));
    }
    const bool tac = VeiculoDeTac(banco, serie, numero, cab);
    if (!lotacao && !tac)
        return std::nullopt;
    const auto pag = LePagamento(banco, serie, numero);
    if (!pag)
        return PagRecusa(tac ? QStringLiteral("Erro! Veículo de transportador autônomo (TAC com RNTRC): informe o Pagamento "
                                              "do Frete, com os dados bancários!")
                             : QStringLiteral("Erro! MDF-e de carga lotação (um só documento): informe o Pagamento do "
                                              "Frete!"));
    if (tac && pag->docCiot.isEmpty())
        return PagRecusa(QStringLiteral("Erro! Veículo de transportador autônomo (TAC com RNTRC): informe o CIOT (CPF/CNPJ "
                                        "do responsável) no Pagamento do Frete!"));
    if (auto r = ConferePagamento(*pag))
        return PagRecusa(QStringLiteral("Erro no Pagamento do Frete: ") + r->mensagem);
    return std::nullopt;
}

}  // namespace mdfe
