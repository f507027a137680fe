#include "transport/cte_entrada.h"

#include "invoice/chave_acesso.h"
#include "platform/vb.h"
#include "shell/rotinas.h"
#include "transport/estado_cte.h"

namespace cte {

namespace {

const char* TabelaCte(Filho filho)
{
    switch (filho) {
    case Filho::Frete:
        return "CteFrete";
    case Filho::Carga:
        return "CteCarga";
    case Filho::Nfs:
        return "CteNfs";
    case Filho::Veiculos:
        return "CteVeiculos";
    case Filho::Parcelas:
        return "CteVct";
    case Filho::Complemento:
        return "CteCompl";
    case Filho::Coleta:
        return "ctecoleta";
    }
    return "CteFrete";
}

// A new child row with the CT-e's pair; the caller sets the rest and updates.
db::Recordset NovoFilhoCte(db::Database& banco, Filho filho, const QString& serie, const QString& numero)
{
    auto rs = banco.OpenRecordset(QStringLiteral("select * from %1 where 0 = 1").arg(QString::fromLatin1(TabelaCte(filho))));
    rs.AddNew();
    rs["serie"] = serie;
    rs["ctenr"] = numero;
    return rs;
}

QString LimpoCte(const QString& s)
{
    return rotinas::TiraAcentos(s).trimmed();
}

void EscreveColunas(db::Recordset& rs, const QVariantMap& colunas)
{
    for (auto it = colunas.begin(); it != colunas.end(); ++it)
        rs[it.key()] = it.value();
}

}  // namespace

std::optional<Parte> BuscaParte(db::Database& dados, const QString& documento, bool limpa)
{
    const QString chave = rotinas::ValidarCpfCnpj(documento).formatado;
    if (chave.isEmpty())
        return std::nullopt;
    auto rs = dados.OpenRecordset(
        QStringLiteral("select * from clientes where digitos(cpf) = ? order by cpf, cdcli limit 1"),
        {rotinas::DigitosDocumento(chave)});
    // Only the party register: a document no party carries finds nothing, the issuer's own
    // included (it is registered as a party to be found).
    if (rs.Eof())
        return std::nullopt;
    auto texto = [&](const char* c) { return rs[c].toString(); };
    auto talvezLimpo = [&](const char* c) { return limpa ? LimpoCte(texto(c)) : texto(c); };
    Parte p;
    p.rg = texto("RG");
    p.nome = talvezLimpo("nmcli");
    p.rua = talvezLimpo("rua");
    p.nr = texto("nr");
    p.bairro = talvezLimpo("bairro");
    p.cep = texto("cep");
    p.cidade = talvezLimpo("cidade");
    p.uf = texto("uf");
    // The code is the state's two digits and the municipality's five, each kept in its own
    // column, where a register may have left blanks around them.
    p.cdmun = texto("cdUF").trimmed() + texto("CDcid").trimmed();
    return p;
}

QString DocumentoDaParte(db::Database& dados, const QString& cdcli)
{
    const QVariant v = dados.Scalar(QStringLiteral("select cpf from clientes where cdcli = ?"), {cdcli.trimmed()});
    return v.isValid() ? v.toString() : QString();
}

QString NomeLocal(const QString& cdcid, const QString& cidade)
{
    return (cdcid + rotinas::TiraAcentos(cidade.toUpper())).left(60);
}

QString UfLocal(const QString& sigla, const QString& cduf)
{
    return sigla + cduf;
}

QString SoDigitosDoc(const QString& documento)
{
    return rotinas::TiraMascara(documento).trimmed();
}

static Permissao CteGravaCabecalhoUmaVez(const db::DatabasePtr& banco, const QString& serie, const QString& numero,
                                         QVariantMap colunas, const QDate& hoje)
{
    db::Transaction t(banco);
    auto rs = banco->OpenRecordset(QStringLiteral("select * from cte where serie = ? and ctenr = ?"), {serie, numero});
    if (rs.Eof()) {
        rs.AddNew();
        rs["serie"] = serie;
        rs["ctenr"] = numero;
        if (rotinas::SoDigitos(numero) && numero.size() <= 18)
            rs["ctenumero"] = numero.toLongLong();
        AbreConhecimento(rs);
        rs["DtEntr"] = db::DateIso(hoje);
        rs["entregue"] = "N";
        rs["boleto"] = "N";
        rs["fatura"] = "";
    } else {
        // Asked on the row as this write reads it: another workstation may have sent it meanwhile.
        const Permissao p = Permite(EstadoGravado(rs["ok"].toString(), PedidoPendente(*banco, rs["Chave"].toString()).has_value()),
                                    Acao::Alterar);
        if (!p.permitida)
            return p;
        rs.Edit();
    }
    EscreveColunas(rs, colunas);
    rs.Update();
    t.Commit();
    return {};
}

Permissao GravaCabecalho(const db::DatabasePtr& banco, const QString& serie, const QString& numero, QVariantMap colunas,
                         const QDate& hoje)
{
    // Another workstation's short writes may keep the file a while: tried again whole.
    return db::Repete(banco, [&] { return CteGravaCabecalhoUmaVez(banco, serie, numero, colunas, hoje); });
}

std::optional<QVariantMap> LeCte(db::Database& banco, const QString& serie, const QString& numero)
{
    auto rs = banco.OpenRecordset(QStringLiteral("select * from cte where serie = ? and ctenr = ?"), {serie, numero});
    if (rs.Eof())
        return std::nullopt;
    QVariantMap m;
    for (int i = 0; i < rs.FieldCount(); ++i)
        m.insert(rs.FieldName(i).toLower(), rs[i].value());
    return m;
}

static bool AtualizaCteUmaVez(const db::DatabasePtr& banco, const QString& serie, const QString& numero,
                              const QVariantMap& colunas)
{
    db::Transaction t(banco);
    auto rs = banco->OpenRecordset(QStringLiteral("select * from cte where serie = ? and ctenr = ?"), {serie, numero});
    if (rs.Eof())
        return false;
    rs.Edit();
    EscreveColunas(rs, colunas);
    rs.Update();
    t.Commit();
    return true;
}

bool AtualizaCte(const db::DatabasePtr& banco, const QString& serie, const QString& numero, const QVariantMap& colunas)
{
    return db::Repete(banco, [&] { return AtualizaCteUmaVez(banco, serie, numero, colunas); });
}

Frete CalculaIcmsFrete(double subtotal, double aliquota, bool cobraIcms)
{
    Frete f;
    f.subtotal = subtotal;
    f.outras = cobraIcms ? vb::RoundHalfUp(subtotal - subtotal * ((100.0 - aliquota) / 100.0), 2) : 0.0;
    f.total = vb::RoundHalfUp(subtotal + f.outras, 2);
    f.vricms = IcmsDoFrete(aliquota, f.total);
    return f;
}

bool CstCobraIcms(const QString& cst)
{
    const QString c = cst.trimmed();
    return c == QLatin1String("00") || c == QLatin1String("20") || c == QLatin1String("90");
}

double IcmsDoFrete(double aliquota, double total)
{
    return vb::RoundHalfUp(aliquota * total / 100.0, 2);
}

double SomaComponentes(db::Database& banco, const QString& serie, const QString& numero)
{
    return banco.Scalar(QStringLiteral("select coalesce(sum(valor), 0) from CteFrete where serie = ? and ctenr = ?"),
                        {serie, numero})
        .toDouble();
}

QString SelecaoFilhos(Filho filho)
{
    QString sql = QStringLiteral("select rowid as rid, * from %1 where serie = ? and ctenr = ?")
                      .arg(QString::fromLatin1(TabelaCte(filho)));
    sql += filho == Filho::Parcelas ? QStringLiteral(" order by dtv, rowid") : QStringLiteral(" order by rowid");
    return sql;
}

void RemoveFilho(db::Database& banco, Filho filho, qint64 rid)
{
    banco.Execute(QStringLiteral("delete from %1 where rowid = ?").arg(QString::fromLatin1(TabelaCte(filho))), {rid});
}

void IncluiComponente(db::Database& banco, const QString& serie, const QString& numero, const QDate& dte,
                      const QString& descricao, double valor)
{
    auto rs = NovoFilhoCte(banco, Filho::Frete, serie, numero);
    rs["dte"] = db::DateIso(dte);
    rs["dspro"] = LimpoCte(descricao);
    rs["valor"] = valor;
    rs["vrliq"] = valor;
    rs.Update();
}

bool CargaCompleta(const Carga& c)
{
    return vb::IsNumeroDigitado(c.valor) && !c.produto.trimmed().isEmpty() && !c.tipo.isEmpty() && c.tipo[0].isDigit() &&
           vb::IsNumeric(c.unidade.left(2)) && !c.dsun.trimmed().isEmpty() && vb::IsNumeroDigitado(c.qtde);
}

void IncluiCarga(db::Database& banco, const QString& serie, const QString& numero, const QDate& dte, const Carga& c)
{
    auto rs = NovoFilhoCte(banco, Filho::Carga, serie, numero);
    rs["dte"] = db::DateIso(dte);
    rs["vrcarga"] = vb::CNumeroDigitado(c.valor);
    rs["dspro"] = LimpoCte(c.produto);
    rs["dscarga"] = c.tipo.left(15);
    rs["un"] = c.unidade;
    rs["dsun"] = LimpoCte(c.dsun);
    rs["qtde"] = vb::CNumeroDigitado(c.qtde);
    rs.Update();
}

bool ChaveDocumentoValida(const QString& chave)
{
    return saida::ChaveDoModelo(chave, QStringLiteral("55"));
}

// Whether a row of the CT-e's child table holds the key already.
static bool ChaveNoCte(db::Database& banco, Filho filho, const QString& serie, const QString& numero,
                       const QString& chave)
{
    return !rotinas::SemChave(chave) &&
           banco.Scalar(QStringLiteral("select 1 from %1 where serie = ? and ctenr = ? and Chave = ? limit 1")
                            .arg(QString::fromLatin1(TabelaCte(filho))),
                        {serie, numero, chave.trimmed()})
               .isValid();
}

bool ChaveNfeNoCte(db::Database& banco, const QString& serie, const QString& numero, const QString& chave)
{
    return ChaveNoCte(banco, Filho::Nfs, serie, numero, chave);
}

qsizetype NfesNoCte(db::Database& banco, const QString& serie, const QString& numero)
{
    return banco.Scalar(QStringLiteral("select count(*) from %1 where serie = ? and ctenr = ?")
                            .arg(QString::fromLatin1(TabelaCte(Filho::Nfs))),
                        {serie, numero})
        .toLongLong();
}

bool ComplementoNoCte(db::Database& banco, const QString& serie, const QString& numero, const QString& chave)
{
    return ChaveNoCte(banco, Filho::Complemento, serie, numero, chave);
}

void IncluiChaveNfe(db::Database& banco, const QString& serie, const QString& numero, const QString& chave,
                    const QString& dt)
{
    auto rs = NovoFilhoCte(banco, Filho::Nfs, serie, numero);
    rs["dt"] = vb::IsDate(dt) ? db::DateIso(vb::CDate(dt)) : dt.trimmed();
    rs["Chave"] = chave;
    for (const char* c : {"codoc", "obsoc", "dtoc", "hroc", "obs"})
        rs[c] = "";
    rs["entregue"] = "N";
    rs["devdoc"] = "N";
    rs.Update();
}

std::vector<ChaveEmOutro> ChavesEmOutrosCte(db::Database& banco, const QString& serie, const QString& numero)
{
    std::vector<ChaveEmOutro> out;
    auto minhas = banco.OpenRecordset(SelecaoFilhos(Filho::Nfs), {serie, numero});
    for (; !minhas.Eof(); minhas.MoveNext()) {
        const QString chave = minhas["Chave"].toString();
        // A row without a key is in no other CT-e: the others' rows without one are not its.
        if (rotinas::SemChave(chave))
            continue;
        auto outro = banco.OpenRecordset(QStringLiteral("select serie, ctenr from CteNfs where Chave = ? and "
                                                        "(ctenr <> ? or serie <> ?) order by serie, ctenr limit 1"),
                                         {chave, numero, serie});
        if (!outro.Eof())
            out.push_back({chave, outro["serie"].toString(), outro["ctenr"].toString()});
    }
    return out;
}

QString PerguntaChaveEmOutro(const ChaveEmOutro& c)
{
    return QStringList{QStringLiteral("O XML ABAIXO:"), c.chave, QStringLiteral("Esta presente no CTe abaixo:"),
                       QStringLiteral("Serie.:") + c.serie + QStringLiteral(" CTe No.:") + c.numero,
                       QStringLiteral("PROSSEGUIR?")}
        .join(QStringLiteral("\r\n"));
}

static bool GravaRodoviarioUmaVez(const db::DatabasePtr& banco, const QString& serie, const QString& numero,
                                  const QVariantMap& colunas)
{
    db::Transaction t(banco);
    auto rs = banco->OpenRecordset(QStringLiteral("select * from cte where serie = ? and ctenr = ?"), {serie, numero});
    if (rs.Eof())
        return false;
    banco->Execute(QStringLiteral("update CteNfs set codoc = '', obsoc = '', dtoc = '', hroc = '', obs = '', "
                                  "DtEntr = '', NMArq = '', entregue = 'N', devdoc = 'N', entredi = 'N' "
                                  "where serie = ? and ctenr = ?"),
                   {serie, numero});
    rs.Edit();
    EscreveColunas(rs, colunas);
    rs.Update();
    t.Commit();
    return true;
}

bool GravaRodoviario(const db::DatabasePtr& banco, const QString& serie, const QString& numero,
                     const QVariantMap& colunas)
{
    return db::Repete(banco, [&] { return GravaRodoviarioUmaVez(banco, serie, numero, colunas); });
}

bool VeiculoCompleto(const Veiculo& v)
{
    auto codigo = [](const QString& s) { return !s.isEmpty() && s[0].isDigit(); };
    return !v.placa.trimmed().isEmpty() && !v.uf.trimmed().isEmpty() && codigo(v.tprodado) && codigo(v.tpcarr) &&
           codigo(v.tpveic) && codigo(v.propr);
}

void IncluiVeiculo(db::Database& banco, const QString& serie, const QString& numero, const Veiculo& v, const Dono& d)
{
    auto rs = NovoFilhoCte(banco, Filho::Veiculos, serie, numero);
    rs["idveiculo"] = v.idveiculo;
    rs["placa"] = v.placa;
    rs["uf"] = v.uf;
    rs["renavam"] = v.renavam;
    rs["tara"] = v.tara;
    rs["capkg"] = v.capkg;
    rs["capm"] = v.capm;
    rs["tprodado"] = v.tprodado;
    rs["tpcarr"] = v.tpcarr;
    rs["tpveic"] = v.tpveic;
    rs["PROPr"] = v.propr;
    rs["cpf"] = SoDigitosDoc(d.cpf);
    rs["RG"] = d.rg;
    rs["rntrc"] = d.rntrc;
    rs["ufdono"] = d.uf;
    rs["nome"] = d.nome;
    rs["tpdono"] = d.tipo;
    rs.Update();
}

std::optional<std::vector<Parcela>> GeraParcelas(const QString& termos, double subtotal, const QDate& emissao,
                                                 const QString& numero)
{
    const QStringList partes = termos.trimmed().split(u'/');
    const qint64 centavos = qRound64(subtotal * 100.0);
    if (centavos <= 0 || !emissao.isValid() || partes.size() > 99)
        return std::nullopt;
    const qint64 n = partes.size();
    const qint64 cada = centavos / n;
    std::vector<Parcela> out;
    for (qint64 i = 0; i < n; ++i) {
        const QString dias = partes.at(int(i)).trimmed();
        if (!rotinas::SoDigitos(dias) || dias.isEmpty() || dias.size() > 4)
            return std::nullopt;
        Parcela p;
        p.nrdoc = vb::Format(numero, "000000000") + u'-' + vb::Format(int(i + 1), "00") + vb::Format(int(n), "00");
        p.dtv = emissao.addDays(dias.toInt());
        p.valor = double(i + 1 == n ? centavos - cada * (n - 1) : cada) / 100.0;
        out.push_back(p);
    }
    return out;
}

QString RecusaParcelasForaDoTotal(db::Database& banco, const QString& serie, const QString& numero, double total)
{
    auto rs = banco.OpenRecordset(QStringLiteral("select count(*) as n, coalesce(sum(valor), 0) as soma from CteVct "
                                                 "where serie = ? and ctenr = ?"),
                                  {serie, numero});
    const qint64 soma = qRound64(rs["soma"].toDouble() * 100.0), centavos = qRound64(total * 100.0);
    if (rs["n"].toLongLong() == 0 || soma == centavos)
        return {};
    const QString moeda = QStringLiteral("Currency");
    return QStringLiteral("Erro! As parcelas da cobrança somam %1, mas o \"Vr.Total\" do CT-e é %2 (os serviços "
                          "mudaram depois do \"Gerar\"): clique em \"Gerar\" na aba Cobrança para refazer as parcelas e "
                          "pressione \"F12 Encerrar\" novamente.")
        .arg(vb::Format(double(soma) / 100.0, moeda), vb::Format(double(centavos) / 100.0, moeda));
}

static void SubstituiParcelasUmaVez(const db::DatabasePtr& banco, const QString& serie, const QString& numero,
                                    const std::vector<Parcela>& parcelas)
{
    db::Transaction t(banco);
    banco->Execute(QStringLiteral("delete from CteVct where serie = ? and ctenr = ?"), {serie, numero});
    for (const Parcela& p : parcelas) {
        auto rs = NovoFilhoCte(*banco, Filho::Parcelas, serie, numero);
        rs["nrdoc"] = p.nrdoc;
        rs["dtv"] = db::DateIso(p.dtv);
        rs["valor"] = p.valor;
        rs.Update();
    }
    t.Commit();
}

void SubstituiParcelas(const db::DatabasePtr& banco, const QString& serie, const QString& numero,
                       const std::vector<Parcela>& parcelas)
{
    db::Repete(banco, [&] { SubstituiParcelasUmaVez(banco, serie, numero, parcelas); });
}

bool ChaveComplementoAceita(const QString& chave)
{
    return saida::ChaveDoModelo(chave, QStringLiteral("57"));
}

void IncluiComplemento(db::Database& banco, const QString& serie, const QString& numero, const QString& chave)
{
    auto rs = NovoFilhoCte(banco, Filho::Complemento, serie, numero);
    rs["Chave"] = chave;
    rs.Update();
}

}  // namespace cte
