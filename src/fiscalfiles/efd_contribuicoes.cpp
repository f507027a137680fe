#include "fiscalfiles/efd_contribuicoes.h"

#include "fiscalfiles/efd_registro.h"
#include "platform/dialogs.h"
#include "platform/vb.h"

#include <QHash>
#include <QSet>

namespace efd {

QString NomeArquivo(const QString& cnpjEmpresa, const QDate& inicio)
{
    // A masked CNPJ would put a "/" into the name and send the file into a folder that
    // does not exist.
    return QStringLiteral("sped/") + Digitos(cnpjEmpresa) + u'_' + inicio.toString(QStringLiteral("MMyyyy")) +
           QStringLiteral(".txt");
}

namespace {

QString Primeiro(const QString& texto)
{
    return texto.left(1);
}

// The invoice messages joined by one blank each, the whole trimmed: the text of 0450 and C110.
QString TextoMensagens(db::Recordset& rs)
{
    return vb::Trim(Texto(rs["MSG1"].value()) + u' ' + Texto(rs["MSG2"].value()) + u' ' +
                    Texto(rs["MSG3"].value()) + u' ' + Texto(rs["msg4"].value()));
}

// A stop of the run on a code missing from its register.
struct Interrompido {
    Parada parada;
};

class Gerador {
public:
    Gerador(db::Database& dados, const Parametros& p, const Observador& obs)
        : db_(dados), p_(p), obs_(obs),
          ini_(db::DateIso(p.inicio)), fimExcl_(db::DateIso(p.fim.addDays(1)))
    {
    }

    Resultado executa(const QString& caminho);

private:
    void progresso(const QString& linha)
    {
        if (obs_.progresso)
            obs_.progresso(linha);
    }
    QString E(const char* coluna) const { return Texto(empresa_.value(QString::fromLatin1(coluna).toLower())); }
    void leEmpresa();
    // The distinct values of one column of the period's product items.
    QStringList distintos(const QString& coluna);

    void GeraBloco0();
    void GeraBlocoVazio(const QString& abre, const QString& fecha, const QString& linhaProgresso);
    void GeraBlocoC();
    void GeraBloco9();

    db::Database& db_;
    const Parametros& p_;
    const Observador& obs_;
    const QString ini_, fimExcl_;  // dte >= ini_ and dte < fimExcl_: the last day wholly in
    QHash<QString, QVariant> empresa_;
    Arquivo arq_;
    int TotalLinhas = 0;
};

void Gerador::leEmpresa()
{
    auto rs = db_.OpenRecordset(QStringLiteral("select * from empresa"));
    // A window that walks the rows keeps the values of the last one.
    for (; !rs.Eof(); rs.MoveNext())
        for (int i = 0; i < rs.FieldCount(); ++i)
            empresa_.insert(rs.FieldName(i).toLower(), rs[i].value());
}

QStringList Gerador::distintos(const QString& coluna)
{
    QStringList out;
    auto rs = db_.OpenRecordset(QStringLiteral("select distinct %1 as v from nf_corpo where dte >= ? and dte < ? "
                                               "and tipoprod = ? order by %1").arg(coluna),
                                {ini_, fimExcl_, QStringLiteral("P")});
    QSet<QString> vistos;
    for (; !rs.Eof(); rs.MoveNext()) {
        // Null and "" are one unit to the register (and blanks around a code are no code).
        const QString v = rs["v"].toString();
        if (!vistos.contains(v.toUpper())) {
            vistos.insert(v.toUpper());
            out << v;
        }
    }
    return out;
}

void Gerador::GeraBloco0()
{
    const int antes = arq_.linhas();
    const QString munEmpresa = E("cdUF") + E("CDcid");
    arq_.escreve(QStringLiteral("0000"),
                 {p_.versao, Primeiro(p_.finalidade), Primeiro(p_.situacao), QString(), Data(p_.inicio),
                  Data(p_.fim), vb::UCase(E("nmemp")), Digitos(E("cpf")), vb::UCase(E("uf")), munEmpresa,
                  QString(), p_.natureza.left(2), Primeiro(p_.atividade)});
    arq_.escreve(QStringLiteral("0001"), {QStringLiteral("0")});
    arq_.escreve(QStringLiteral("0100"),
                 {E("nmcont"), Digitos(E("cpfcont")), E("crc"), Digitos(E("cnpjcont")), Digitos(E("cepcont")),
                  E("ruacont"), E("nrcont"), E("compl"), E("bairrocont"), E("fonecont"), QString(),
                  vb::LCase(E("email")), E("cdcidcont")});
    arq_.escreve(QStringLiteral("0110"), {vb::Trim(Primeiro(p_.tipoTributacao)), vb::Trim(Primeiro(p_.tipoCredito)),
                                          vb::Trim(Primeiro(p_.tipoContribuicao))});
    arq_.escreve(QStringLiteral("0140"), {E("cpf"), vb::UCase(E("nmemp")), Digitos(E("cpf")), vb::UCase(E("uf")),
                                          E("RG"), munEmpresa, E("inscmun"), QString()});

    // Participants: the recipients of the period's authorised invoices, each code once.
    progresso(QStringLiteral("Informando os participantes....Registro 0150"));
    {
        auto rs = db_.OpenRecordset(QStringLiteral("select cdcli, nmcli, CDpais, cpf, RG, cdUF, CDCIDADE, rua, "
                                                   "NRCLI, bairro from nf_dados where dte >= ? and dte < ? "
                                                   "and ok = ? and processada = ? order by nmcli, serie, nfnr"),
                                    {ini_, fimExcl_, QStringLiteral("S"), QStringLiteral("S")});
        QSet<QString> escritos;
        for (; !rs.Eof(); rs.MoveNext()) {
            const QString codigo = Texto(rs["cdcli"].value());
            if (escritos.contains(codigo))
                continue;
            escritos.insert(codigo);
            // The document by its digits: 11 are a CPF, anything else goes as a CNPJ (an
            // unmasked CNPJ has 14 characters, as many as a masked CPF).
            const QString doc = Digitos(Texto(rs["cpf"].value()));
            const bool cpf = doc.size() == 11;
            arq_.escreve(QStringLiteral("0150"),
                         {codigo, Texto(rs["nmcli"].value()), Texto(rs["CDpais"].value()), cpf ? QString() : doc,
                          cpf ? doc : QString(), Texto(rs["RG"].value()),
                          Texto(rs["cdUF"].value()) + Texto(rs["CDCIDADE"].value()), QString(),
                          Texto(rs["rua"].value()), Texto(rs["NRCLI"].value()), QString(),
                          Texto(rs["bairro"].value())});
        }
    }

    progresso(QStringLiteral("Informando as unidades de medidas...Registro 0190"));
    {
        const QStringList unidades = distintos(QStringLiteral("un"));
        for (const QString& un : unidades) {
            auto rs = vb::Trim(un).isEmpty()
                          ? db_.OpenRecordset(QStringLiteral("select un, dsun from cadunidade where un is null "
                                                             "or trim(un) = ''"))
                          : db_.OpenRecordset(QStringLiteral("select un, dsun from cadunidade where un = ?"), {un});
            if (rs.Eof())
                throw Interrompido{{QStringLiteral("Erro! Unidade de medida ( ") + un +
                                        QStringLiteral(" ) não possui cadastro.\r\nO processo será abortado. "
                                                       "Cadastre-a e gere novamente!"),
                                    dlg::vbExclamation, Parada::Grade::Unidades, unidades, un}};
            const QString codigo = Texto(rs["un"].value());
            if (!codigo.isEmpty())
                arq_.escreve(QStringLiteral("0190"), {codigo, Texto(rs["dsun"].value())});
        }
    }

    progresso(QStringLiteral("Informando os produtos/serviços....Registro 0200"));
    {
        db::DatabasePtr externo;
        if (p_.baseExterna)
            externo = db::OpenSource(p_.caminhoBaseExterna);
        db::Database& base = externo ? *externo : db_;
        const QString sql = externo ? QStringLiteral("select * from produtos where ref = ?")
                                    : QStringLiteral("select * from produtos where cdbarra = ?");
        const QString descricao = externo ? QStringLiteral("produto") : QStringLiteral("dspro");
        const QStringList codigos = distintos(QStringLiteral("cdbarra"));
        for (const QString& codigo : codigos) {
            auto rs = base.OpenRecordset(sql, {codigo});
            if (rs.Eof())
                throw Interrompido{{QStringLiteral("Erro! Código de produto não encontrado!\r\nCódigo ->") + codigo,
                                    dlg::vbCritical, Parada::Grade::Produtos, codigos, codigo}};
            const QString ncm = Texto(rs["ncm"].value());
            arq_.escreve(QStringLiteral("0200"),
                         {vb::Trim(Campo(codigo)), Texto(rs[descricao].value()), Texto(rs["cdgtin"].value()),
                          QString(), Texto(rs["un"].value()), QStringLiteral("00"), ncm, QString(), ncm.left(2),
                          QString(), Valor(rs["Icms"].value(), QStringLiteral("#0"))});
        }
    }

    progresso(QStringLiteral("Informando os CFOPs....Registro 0400"));
    for (const QString& cfop : distintos(QStringLiteral("cfop"))) {
        auto rs = db_.OpenRecordset(QStringLiteral("select cfop, natop from cfops where cfop = ?"), {cfop});
        if (rs.Eof())
            throw Interrompido{{QStringLiteral("Erro! CFOP não encontrado!\r\nCódigo ->") + cfop, dlg::vbCritical,
                                Parada::Grade::Nenhuma, {}, cfop}};
        arq_.escreve(QStringLiteral("0400"), {Texto(rs["cfop"].value()), Texto(rs["natop"].value())});
    }

    progresso(QStringLiteral("Informando Inf.Complementar....Registro 0450"));
    {
        auto rs = db_.OpenRecordset(QStringLiteral("select nfnr, MSG1, MSG2, MSG3, msg4 from nf_dados where dte >= ? "
                                                   "and dte < ? order by nmcli, serie, nfnr"),
                                    {ini_, fimExcl_});
        for (; !rs.Eof(); rs.MoveNext()) {
            const QString texto = TextoMensagens(rs);
            if (!texto.isEmpty())
                arq_.escreve(QStringLiteral("0450"), {Texto(rs["nfnr"].value()), texto});
        }
    }

    const int n = arq_.linhas() - antes + 1;
    arq_.escreve(QStringLiteral("0990"), {QString::number(n)});
    TotalLinhas += n;
}

void Gerador::GeraBlocoVazio(const QString& abre, const QString& fecha, const QString& linhaProgresso)
{
    if (!linhaProgresso.isEmpty())
        progresso(linhaProgresso);
    arq_.escreve(abre, {QStringLiteral("1")});
    arq_.escreve(fecha, {QStringLiteral("2")});
    TotalLinhas += 2;
}

void Gerador::GeraBlocoC()
{
    progresso(QStringLiteral("Informando os itens das NFs....Registro C100"));
    const int antes = arq_.linhas();
    arq_.escreve(QStringLiteral("C001"), {QStringLiteral("0")});
    arq_.escreve(QStringLiteral("C010"), {Digitos(E("cpf")), Primeiro(p_.formaApuracao)});

    auto notas = db_.OpenRecordset(QStringLiteral("select serie, nfnr, ok, finemis, tipop, cdcli, Chave, dte, dts, "
                                                  "fp, tipofrete, vrnf, VRDESC, vrtlprod, VRFRETE, VRSEG, "
                                                  "outrasdesp, bcicms, vricms, bcicmsst, vricmsst, vripi, vpis, "
                                                  "vcofins, MSG1, MSG2, MSG3, msg4 from nf_dados "
                                                  "where dte >= ? and dte < ? order by nmcli, serie, nfnr"),
                                   {ini_, fimExcl_});
    const int total = notas.RecordCount();
    int feitas = 0;
    for (; !notas.Eof(); notas.MoveNext()) {
        if (obs_.notas && (++feitas % 250 == 0 || feitas == total))
            obs_.notas(feitas, total);

        // The situation of the document. A typed invoice not yet authorised ("N") is no
        // document of the period and stays out; a voided number is one (code 05).
        const QString ok = vb::UCase(Texto(notas["ok"].value()));
        QString situacao;
        if (ok == u"S")
            situacao = Texto(notas["finemis"].value()) == u"1" ? QStringLiteral("00") : QStringLiteral("06");
        else if (ok == u"C")
            situacao = QStringLiteral("02");
        else if (ok == u"D")
            situacao = QStringLiteral("04");
        else if (ok == u"I")
            situacao = QStringLiteral("05");
        else
            continue;

        const QVariant serie = notas["serie"].value();
        const QVariant nfnr = notas["nfnr"].value();
        // Every item of the invoice in the order they were written: the first tells the
        // direction, the products make the C170 lines.
        auto itens = db_.OpenRecordset(QStringLiteral("select tipop, tipoprod, cdbarra, infocompl, qtde, un, vrt, "
                                                      "VRDESC, movest, origem, st, cfop, bcicms, Icms, vricms, "
                                                      "bcicmsst, vricmsst, ipi, vripi, PPIS, pis, PCOFINS, cofins "
                                                      "from nf_corpo where serie = ? and nfnr = ? order by NrItemNF, rowid"),
                                       {serie, nfnr});
        QString tipop;
        if (!itens.Eof())
            tipop = itens["tipop"].toString();
        else if (situacao == u"05")
            // A number voided before any item was keyed: the header tells the direction.
            tipop = notas["tipop"].toString().startsWith(u'1') ? QStringLiteral("1") : QStringLiteral("0");
        else
            throw Interrompido{{QStringLiteral("Erro! não foi possivel determinar o tipo da NF se e entrada ou "
                                               "saída;\r\nSerie:") +
                                    serie.toString() + QStringLiteral(" NF:") + nfnr.toString(),
                                dlg::vbCritical, Parada::Grade::Nenhuma, {}, {}}};
        const QString indOper = tipop.startsWith(u'1') ? QStringLiteral("0") : QStringLiteral("1");

        QStringList c100 = {indOper, QStringLiteral("0"), QString(), QStringLiteral("55"), situacao,
                            Texto(serie), Texto(nfnr), Texto(notas["Chave"].value()),
                            Data(notas["dte"].value()), Data(notas["dts"].value())};
        if (situacao != u"00") {
            for (int i = 12; i <= 29; ++i)
                c100 << QString();
            arq_.escreve(QStringLiteral("C100"), c100);
            continue;
        }

        const QString fp = notas["fp"].toString();
        const QString pagamento = vb::Trim(fp).isEmpty() ? QStringLiteral("9")
                                  : fp.mid(4, 1) == u"0" ? QStringLiteral("0")
                                                         : QStringLiteral("1");
        c100[2] = Texto(notas["cdcli"].value());
        c100 << Valor(notas["vrnf"].value(), QStringLiteral("################0.00")) << pagamento
             << Valor(notas["VRDESC"].value(), QStringLiteral("###############0.00")) << QStringLiteral("0,00")
             << Valor(notas["vrtlprod"].value(), QStringLiteral("#################0.00"))
             << vb::Trim(Primeiro(Campo(notas["tipofrete"].toString())))
             << Valor(notas["VRFRETE"].value(), QStringLiteral("###############0.00"))
             << Valor(notas["VRSEG"].value(), QStringLiteral("###############0.00"))
             << Valor(notas["outrasdesp"].value(), QStringLiteral("###############0.00"))
             << Valor(notas["bcicms"].value(), QStringLiteral("##############0.00"))
             << Valor(notas["vricms"].value(), QStringLiteral("#############0.00"))
             << Valor(notas["bcicmsst"].value(), QStringLiteral("############0.00"))
             << Valor(notas["vricmsst"].value(), QStringLiteral("############0.00"))
             << Valor(notas["vripi"].value(), QStringLiteral("###########0.00"))
             << Valor(notas["vpis"].value(), QStringLiteral("###########0.00"))
             << Valor(notas["vcofins"].value(), QStringLiteral("###########0.00")) << QStringLiteral("0,00")
             << QStringLiteral("0,00");
        arq_.escreve(QStringLiteral("C100"), c100);

        const QString texto = TextoMensagens(notas);
        if (!texto.isEmpty())
            arq_.escreve(QStringLiteral("C110"), {Texto(nfnr), texto});

        int item = 1;
        for (; !itens.Eof(); itens.MoveNext()) {
            if (vb::UCase(itens["tipoprod"].toString()) != u"P")
                continue;
            const QVariant vrt = itens["vrt"].value();
            const QString cfop = Campo(itens["cfop"].toString());
            arq_.escreve(
                QStringLiteral("C170"),
                {vb::Format(QVariant(item), QStringLiteral("#####0")), Texto(itens["cdbarra"].value()),
                 Texto(itens["infocompl"].value()), vb::Trim(vb::CStr(QVariant(itens["qtde"].toDouble()))),
                 Texto(itens["un"].value()), Valor(vrt, QStringLiteral("##############0.00")),
                 Valor(itens["VRDESC"].value(), QStringLiteral("##########0.00")),
                 Primeiro(Campo(itens["movest"].toString())),
                 itens["origem"].toString() + itens["st"].toString(), cfop, cfop,
                 Valor(itens["bcicms"].value(), QStringLiteral("########0.00")),
                 Valor(itens["Icms"].value(), QStringLiteral("#0")),
                 Valor(itens["vricms"].value(), QStringLiteral("#####0.00")),
                 Valor(itens["bcicmsst"].value(), QStringLiteral("#######0.00")),
                 Valor(itens["Icms"].value(), QStringLiteral("#0")),
                 Valor(itens["vricmsst"].value(), QStringLiteral("######0.00")), QStringLiteral("0"),
                 itens["ipi"].toDouble() == 0 ? QStringLiteral("53") : QStringLiteral("50"), QStringLiteral("999"),
                 Valor(vrt, QStringLiteral("##########0.00")), Valor(itens["ipi"].value(), QStringLiteral("#0")),
                 Valor(itens["vripi"].value(), QStringLiteral("########0.00")),
                 itens["PPIS"].toDouble() != 0 ? QStringLiteral("01") : QStringLiteral("06"),
                 Valor(vrt, QStringLiteral("####0.00")), Valor(itens["PPIS"].value(), QStringLiteral("####0.00")),
                 QString(), QString(), Valor(itens["pis"].value(), QStringLiteral("#####0.00")),
                 itens["PCOFINS"].toDouble() != 0 ? QStringLiteral("01") : QStringLiteral("06"),
                 Valor(vrt, QStringLiteral("#########0.00")),
                 Valor(itens["PCOFINS"].value(), QStringLiteral("####0.00")), QString(), QString(),
                 Valor(itens["cofins"].value(), QStringLiteral("#########0.00")), QString()});
            ++item;
        }
    }

    const int n = arq_.linhas() - antes + 1;
    arq_.escreve(QStringLiteral("C990"), {QString::number(n)});
    TotalLinhas += n;
}

void Gerador::GeraBloco9()
{
    progresso(QStringLiteral("Gerando Informações do Bloco 9"));
    EscreveBloco9(arq_);
}

Resultado Gerador::executa(const QString& caminho)
{
    Resultado r;
    r.caminho = caminho;
    if (!arq_.abre(caminho)) {
        r.erro = QStringLiteral("Não foi possível criar o arquivo ") + caminho + QStringLiteral(": ") + arq_.erro();
        return r;
    }
    try {
        leEmpresa();
        progresso(QStringLiteral("Processando Informações do Bloco 0/0....."));
        GeraBloco0();
        GeraBlocoVazio(QStringLiteral("A001"), QStringLiteral("A990"), {});
        GeraBlocoC();
        GeraBlocoVazio(QStringLiteral("D001"), QStringLiteral("D990"), QStringLiteral("Gerando Informações do Bloco D"));
        GeraBlocoVazio(QStringLiteral("F001"), QStringLiteral("F990"), QStringLiteral("Gerando Informações do Bloco F"));
        GeraBlocoVazio(QStringLiteral("M001"), QStringLiteral("M990"), QStringLiteral("Gerando Informações do Bloco M"));
        GeraBlocoVazio(QStringLiteral("1001"), QStringLiteral("1990"),
                       QStringLiteral("Gerando Informações do Bloco 1001"));
        GeraBloco9();
    } catch (const Interrompido& i) {
        arq_.descarta();
        r.parada = i.parada;
        return r;
    } catch (const std::exception& e) {
        arq_.descarta();
        r.erro = QString::fromUtf8(e.what());
        return r;
    }
    r.linhas = arq_.linhas();
    for (const QString& c : arq_.codigos())
        if (c != u"9900" && c != u"9990" && c != u"9999")
            r.contagem.append({c, arq_.quantos(c)});
    if (!arq_.conclui()) {
        r.erro = QStringLiteral("Falha ao gravar o arquivo ") + caminho + QStringLiteral(": ") + arq_.erro();
        return r;
    }
    r.completo = true;
    return r;
}

}  // namespace

Resultado Gera(db::Database& dados, const Parametros& p, const QString& caminho, const Observador& obs)
{
    Gerador g(dados, p, obs);
    return g.executa(caminho);
}

void GravaBlocosSped(db::Database& temp, const QList<QPair<QString, int>>& contagem)
{
    temp.EnsureSchema(QStringLiteral("select bloco, qtde from blocossped"),
                      {QStringLiteral("CREATE TABLE blocossped (bloco TEXT COLLATE NOCASE, qtde INTEGER)")});
    db::Transaction t(temp.shared_from_this());
    temp.Execute(QStringLiteral("delete from blocossped"));
    for (const auto& [bloco, qtde] : contagem)
        temp.Execute(QStringLiteral("insert into blocossped (bloco, qtde) values (?, ?)"), {bloco, qtde});
    t.Commit();
}

}  // namespace efd
