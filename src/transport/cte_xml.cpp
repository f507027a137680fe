// The CT-e request: frame, identification, observation, parties, service value, taxes, and by
// the finality the normal group (cargo, carried NF-e, road data), the complement or the
// annulment. The small readers of columns are the MDF-e writer's.
#include "transport/cte_xml.h"
#include "transport/cte_resposta.h"
#include "invoice/controle_dados.h"
#include "transport/estado_mdfe.h"

#include "shell/inscricao_estadual.h"
#include "nfe/leiaute_cte.h"
#include "nfe/linhas_xml.h"
#include "nfe/monitor_pastas.h"
#include "platform/digesto_xml.h"
#include "platform/fs.h"
#include "platform/text.h"
#include "platform/vb.h"
#include "shell/variaveis.h"
#include "transport/cte_entrada.h"
#include "transport/manifesto.h"
#include "transport/mdfe_xml.h"
#include "transport/mdfe_xml_interno.h"

#include <cmath>

namespace cte {

namespace {

using mdfe::detail::Aparado;
using mdfe::detail::Data;
using mdfe::detail::Linha;
using mdfe::detail::Linhas;
using mdfe::detail::Recusa;
using mdfe::detail::Vazio;

const QString kNamespaceCte = QStringLiteral("http://www.portalfiscal.inf.br/cte");
const QString kNomeHomologacao = QStringLiteral("CT-E EMITIDO EM AMBIENTE DE HOMOLOGACAO - SEM VALOR FISCAL");

double NumeroColuna(const QVariant& v) { return Vazio(v) ? 0.0 : vb::CDbl(v); }

// A value with d decimals that must fit `inteiros` integer digits, as the layout's masks allow.
QString ValorCabe(double v, int decimais, int inteiros, const QString& campo)
{
    if (std::fabs(v) >= std::pow(10.0, inteiros))
        throw Recusa{QStringLiteral("Erro! O valor de %1 (%2) não cabe no CT-e.").arg(campo, nfe::ValorPonto(v, decimais))};
    return nfe::ValorPonto(v, decimais);
}
QString Dinheiro(const QVariant& v, const QString& campo) { return ValorCabe(NumeroColuna(v), 2, 12, campo); }
QString Quantidade(const QVariant& v, const QString& campo) { return ValorCabe(NumeroColuna(v), 4, 10, campo); }

// The taker code, first character of tpreceb ("0 - Remetente", "1 - Destinatário", "2 - Outros").
QString CodigoTomador(const QVariant& tpreceb) { return Aparado(tpreceb).left(1); }

// The taker's registration column: the sender's, the recipient's or the other taker's.
const char* ColunaIeTomador(const QString& tomador)
{
    return tomador == QLatin1String("0") ? "rgrem" : tomador == QLatin1String("1") ? "rgdest" : "rgtoma";
}

QDate DataDigitada(const QString& texto)
{
    const QString t = texto.trimmed();
    QDate d = QDate::fromString(t, QStringLiteral("dd/MM/yyyy"));
    if (!d.isValid())
        d = QDate::fromString(t.left(10), Qt::ISODate);
    // A short form a clerk types ("20/3/26"), as the entry boxes accept it.
    if (!d.isValid() && t.contains(QLatin1Char('/')) && vb::IsDate(t))
        d = vb::CDate(t);
    return d;
}

class EscritorCte {
public:
    EscritorCte(db::Database& dados, db::Database& banco, const PedidoCte& p) : dados_(dados), banco_(banco), p_(p) {}
    QByteArray Monta();

private:
    QVariant Cab(const char* coluna) const { return cab_.value(QString::fromLatin1(coluna).toLower()); }
    QString CabTexto(const char* coluna) const { return Aparado(Cab(coluna)); }
    QString Emp(const char* coluna) const { return Aparado(emp_.value(QString::fromLatin1(coluna).toLower())); }
    std::vector<Linha> Filhas(const char* tabela) const
    {
        return Linhas(banco_, QStringLiteral("select * from %1 where serie = ? and ctenr = ? order by seq").arg(QLatin1String(tabela)),
                      {p_.serie, p_.numero});
    }
    QString Nome(const QString& nome) const { return p_.ambiente == QLatin1String("2") ? kNomeHomologacao : nome; }
    void Confere();
    void Local(int col, const char* uf, const char* municipio, QStringView cMun, QStringView xMun, QStringView sigla);
    void Documento(int col, const QString& doc);
    void GeraIde();
    void GeraToma4();
    void GeraEmit();
    void GeraParte(const char* grupo, const char* ender, const char* prefixo, const char* doc, const char* ie,
                   const char* nome, const char* cdmun);
    void GeraVPrest();
    void GeraInfCteNorm();

    db::Database& dados_;
    db::Database& banco_;
    PedidoCte p_;
    Linha cab_, emp_;
    QString chave_, finalidade_, tomador_, rntrc_, crt_;
    std::vector<Linha> frete_, carga_, nfs_, compl_;
    nfe::LinhasXml x_{nfe::Leiaute::CTe};
};

// Everything that would leave the request unusable, before anything is written.
void EscritorCte::Confere()
{
    if (!nfe::ChaveValida(chave_))
        throw Recusa{QStringLiteral("Erro! Chave de acesso do CT-e inválida! Salve o CT-e novamente (\"F7 Salvar\").")};
    if (tomador_ != QLatin1String("0") && tomador_ != QLatin1String("1") && tomador_ != QLatin1String("2"))
        throw Recusa{QStringLiteral("Opção de tomador ainda não desenvolvida!")};
    // The issuer's tax regime, which layout 4.00 carries (emit/CRT: 1 Simples Nacional, 2 Simples
    // Nacional over the sub-limit, 3 normal regime, 4 MEI), as the company's register keeps it.
    crt_ = Emp("Crt").left(1);
    if (crt_.isEmpty() || !QStringLiteral("1234").contains(crt_))
        throw Recusa{QStringLiteral("Erro! Informe o regime tributário (CRT) da empresa no cadastro da empresa: o "
                                    "CT-e o exige.")};
    if (!nfe::ChaveValida(chave_) || nfe::QrCodeCte(chave_, p_.ambiente).isEmpty())
        throw Recusa{QStringLiteral("Erro! Chave de acesso do CT-e inválida! Salve o CT-e novamente (\"F7 Salvar\").")};
    if (!CstSuportado(Cab("cst").toString()))
        throw Recusa{MensagemCstNaoConfigurado(Cab("cst").toString())};
    // A final consumer in another state shares the ICMS with the state where the service ends,
    // a group this request cannot carry: without it the authority refuses the CT-e.
    const QString ufIni = Aparado(Cab("ufcidini")).left(2), ufFim = Aparado(Cab("ufcidfim")).left(2);
    if (IndicadorIeTomador(CabTexto(ColunaIeTomador(tomador_))) == QLatin1String("9") &&
        ufIni.compare(ufFim, Qt::CaseInsensitive) != 0)
        throw Recusa{QStringLiteral("Erro! O tomador do CT-e não tem inscrição estadual (consumidor final) e a prestação "
                                    "termina em outro estado (%1 para %2): o CT-e exige a partilha do ICMS com o estado "
                                    "de destino, que este sistema não calcula. Informe a IE do tomador (ou ISENTO) "
                                    "se ele for contribuinte.").arg(ufIni, ufFim)};
    if (finalidade_ == QLatin1String("0")) {
        if (carga_.empty())
            throw Recusa{QStringLiteral("Erro! Informe a carga do CT-e (\"Salvar\" da carga, na aba de serviços) antes de emiti-lo.")};
        // The road group carries the issuer's RNTRC, whatever an older save stored.
        rntrc_ = CabTexto("rntrc_emit");
        if (const auto r = mdfe::ConfereRntrc(QStringLiteral("\"RNTRC\""), rntrc_, true))
            throw Recusa{r->mensagem};
        return;
    }
    // Layout 4.00 has no annulment CT-e (NT 2023.001): the taker registers the event of the
    // service in disagreement and the carrier issues a substitute CT-e, which this system does
    // not write.
    if (finalidade_ == QLatin1String("3"))
        throw Recusa{MensagemSemAnulacao()};
    if (finalidade_ != QLatin1String("1"))
        throw Recusa{QStringLiteral("Erro! Finalidade do CT-e (\"%1\") desconhecida!").arg(CabTexto("finems"))};
    // The complement this request writes names exactly one CT-e complemented.
    if (compl_.size() != 1)
        throw Recusa{QStringLiteral("Erro! O CT-e de complemento deve referenciar exatamente um CT-e "
                                    "(referenciados: %1).").arg(compl_.size())};
    if (!nfe::ChaveValida(Aparado(compl_.front().value(QStringLiteral("chave")))))
        throw Recusa{QStringLiteral("Erro! Chave do CT-e referenciado inválida!")};
}

QByteArray EscritorCte::Monta()
{
    const auto cab = Linhas(banco_, QStringLiteral("select * from cte where serie = ? and ctenr = ?"), {p_.serie, p_.numero});
    if (cab.empty())
        throw Recusa{QStringLiteral("Erro! CTe inexistente!")};
    cab_ = cab.front();
    const auto emp = Linhas(dados_, QStringLiteral("select * from empresa limit 1"), {});
    if (!emp.empty())
        emp_ = emp.front();
    chave_ = CabTexto("Chave");
    finalidade_ = CabTexto("finems").left(1);
    tomador_ = CodigoTomador(Cab("tpreceb"));
    frete_ = Filhas("CteFrete");
    carga_ = Filhas("CteCarga");
    nfs_ = Filhas("CteNfs");
    compl_ = Filhas("CteCompl");
    Confere();

    x_.Linha(1, u"<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"no\"?>");
    x_.Linha(1, QStringLiteral("<CTe xmlns=\"") + kNamespaceCte + QStringLiteral("\">"));
    x_.Linha(5, QStringLiteral("<infCte Id=\"CTe") + chave_ + QStringLiteral("\" versao=\"") + nfe::VersaoCte() +
                    QStringLiteral("\">"));
    GeraIde();
    const QString obs = p_.observacao ? vb::Trim(*p_.observacao) : CabTexto("obscte");
    if (!obs.isEmpty()) {
        x_.Linha(10, u"<compl>");
        x_.Linha(15, u"<fluxo/>");
        x_.Texto(15, u"xObs", obs);
        x_.Linha(10, u"</compl>");
    }
    GeraEmit();
    GeraParte("rem", "enderReme", "rem", "CpfRem", "rgrem", "nmrem", "cdmunrem");
    GeraParte("dest", "enderDest", "dest", "cpfdest", "rgdest", "NmDest", "cdmundest");
    GeraVPrest();
    if (finalidade_ == QLatin1String("0")) {
        GeraInfCteNorm();
    } else {
        x_.Linha(20, u"<infCteComp>");
        x_.Texto(25, u"chCTe", Aparado(compl_.front().value(QStringLiteral("chave"))));
        x_.Linha(20, u"</infCteComp>");
    }
    x_.Linha(5, u"</infCte>");
    // The QR Code of the DACTE, required in 4.00 (rejeições 850 to 852): the authoriser's
    // address for the issuer's state and the environment, the key and tpAmb.
    x_.Linha(5, u"<infCTeSupl>");
    x_.Texto(10, u"qrCodCTe", nfe::QrCodeCte(chave_, p_.ambiente));
    x_.Linha(5, u"</infCTeSupl>");
    x_.Linha(5, u"</CTe>");
    return x_.bytes();
}

// A place of the route: the state column holds the letters and the IBGE code of the state, the
// municipality column the five digits of the municipality and its name.
void EscritorCte::Local(int col, const char* uf, const char* municipio, QStringView cMun, QStringView xMun,
                        QStringView sigla)
{
    const QString estado = Cab(uf).toString();
    const QString cidade = Cab(municipio).toString();
    x_.Texto(col, cMun, estado.mid(2, 2) + cidade.left(5));
    x_.Texto(col, xMun, vb::Trim(cidade.mid(5, 50)));
    x_.Texto(col, sigla, estado.left(2));
}

// A document typed with its punctuation is written as its digits, the only form the layout
// takes; 11 digits are a CPF, anything else a CNPJ.
void EscritorCte::Documento(int col, const QString& doc)
{
    x_.Texto(col, x_.NaForma(u"CPF", doc) ? u"CPF" : u"CNPJ", doc);
}

void EscritorCte::GeraIde()
{
    x_.Linha(10, u"<ide>");
    x_.Texto(15, u"cUF", Emp("cdUF"));
    x_.Texto(15, u"cCT", chave_.mid(35, 8));
    x_.Texto(15, u"CFOP", CabTexto("cfop"));
    x_.Texto(15, u"natOp", CabTexto("natop"));
    x_.Linha(15, u"<mod>57</mod>");
    x_.Texto(15, u"serie", p_.serie);
    x_.Texto(15, u"nCT", p_.numero);
    const QString fuso = p_.horarioVerao.trimmed() == QLatin1String("0") ? QStringLiteral("-03:00") : QStringLiteral("-02:00");
    x_.Texto(15, u"dhEmi", Data(Cab("dte")).toString(QStringLiteral("yyyy-MM-dd")) + u'T' +
                               p_.agora.toString(QStringLiteral("HH:mm:ss")) + fuso);
    x_.Linha(15, u"<tpImp>1</tpImp>");
    x_.Linha(15, u"<tpEmis>1</tpEmis>");
    x_.Texto(15, u"cDV", chave_.mid(43, 1));
    x_.Texto(15, u"tpAmb", p_.ambiente);
    x_.Texto(15, u"tpCTe", finalidade_ == QLatin1String("3") ? QStringLiteral("2") : finalidade_);
    x_.Linha(15, u"<procEmi>0</procEmi>");
    x_.Linha(15, u"<verProc>1.0</verProc>");
    Local(15, "ufcidems", "nmcidems", u"cMunEnv", u"xMunEnv", u"UFEnv");
    x_.Linha(15, u"<modal>01</modal>");
    x_.Texto(15, u"tpServ", CabTexto("fpagto").left(1));
    Local(15, "ufcidini", "nmcidini", u"cMunIni", u"xMunIni", u"UFIni");
    Local(15, "ufcidfim", "nmcidfim", u"cMunFim", u"xMunFim", u"UFFim");
    x_.Linha(15, u"<retira>1</retira>");
    x_.Texto(15, u"indIEToma", IndicadorIeTomador(CabTexto(ColunaIeTomador(tomador_))));
    if (tomador_ == QLatin1String("2")) {
        GeraToma4();
    } else {
        x_.Linha(15, u"<toma3>");
        x_.Linha(20, tomador_ == QLatin1String("0") ? u"<toma>0</toma>" : u"<toma>3</toma>");
        x_.Linha(15, u"</toma3>");
    }
    x_.Linha(10, u"</ide>");
}

void EscritorCte::GeraToma4()
{
    x_.Linha(15, u"<toma4>");
    x_.Linha(20, u"<toma>4</toma>");
    Documento(20, CabTexto("cpftoma"));
    // Registrations, postal codes and phones take their schema form; optional ones that are
    // blank or not valid are left out.
    x_.Texto(20, u"IE", rotinas::InscricaoNaForma(CabTexto("rgtoma"), CabTexto("ufToma")));
    x_.Texto(20, u"xNome", Nome(CabTexto("NmToma")));
    x_.Linha(20, u"<enderToma>");
    x_.Texto(20, u"xLgr", CabTexto("ruaToma"));
    x_.Texto(20, u"nro", CabTexto("nrToma"));
    if (!CabTexto("complToma").isEmpty())
        x_.Texto(20, u"xCpl", CabTexto("complToma"));
    x_.Texto(20, u"xBairro", CabTexto("bairroToma"));
    x_.Texto(20, u"cMun", CabTexto("cdmunToma"));
    x_.Texto(20, u"xMun", CabTexto("cidadeToma"));
    x_.Texto(20, u"CEP", CabTexto("cepToma"));
    x_.Texto(20, u"UF", CabTexto("ufToma"));
    x_.Linha(20, u"<cPais>1058</cPais>");
    x_.Linha(20, u"<xPais>BRASIL</xPais>");
    x_.Linha(20, u"</enderToma>");
    x_.Linha(15, u"</toma4>");
}

void EscritorCte::GeraEmit()
{
    x_.Linha(5, u"<emit>");
    x_.Texto(10, u"CNPJ", Emp("cpf"));
    x_.Texto(10, u"IE", rotinas::InscricaoNaForma(Emp("RG"), Emp("uf")));
    x_.Texto(10, u"xNome", Nome(Emp("nmemp")));
    // Optional elements the layout refuses empty are left out when blank.
    if (!Emp("nmfant").isEmpty())
        x_.Texto(10, u"xFant", Emp("nmfant"));
    x_.Linha(10, u"<enderEmit>");
    x_.Texto(10, u"xLgr", Emp("rua"));
    x_.Texto(10, u"nro", Emp("nr"));
    x_.Texto(10, u"xBairro", Emp("bairro"));
    x_.Texto(10, u"cMun", Emp("cdUF") + Emp("CDcid"));
    x_.Texto(10, u"xMun", Emp("cidade"));
    x_.Texto(10, u"CEP", Emp("cep"));
    x_.Texto(10, u"UF", Emp("uf"));
    x_.Texto(10, u"fone", Emp("fone"));
    x_.Linha(10, u"</enderEmit>");
    x_.Texto(10, u"CRT", crt_);
    x_.Linha(5, u"</emit>");
}

// The sender and the recipient: the same lines over their own columns (prefixo + rua, nr, ...).
void EscritorCte::GeraParte(const char* grupo, const char* ender, const char* prefixo, const char* doc, const char* ie,
                            const char* nome, const char* cdmun)
{
    auto col = [prefixo](const char* campo) { return QByteArray(campo) + prefixo; };
    x_.Linha(5, QStringLiteral("<%1>").arg(QLatin1String(grupo)));
    Documento(10, CabTexto(doc));
    x_.Texto(10, u"IE", rotinas::InscricaoNaForma(CabTexto(ie), CabTexto(col("uf").constData())));
    x_.Texto(10, u"xNome", Nome(CabTexto(nome)));
    x_.Linha(10, QStringLiteral("<%1>").arg(QLatin1String(ender)));
    x_.Texto(10, u"xLgr", CabTexto(col("rua").constData()));
    x_.Texto(10, u"nro", CabTexto(col("nr").constData()));
    x_.Texto(10, u"xBairro", CabTexto(col("bairro").constData()));
    x_.Texto(10, u"cMun", CabTexto(cdmun));
    x_.Texto(10, u"xMun", CabTexto(col("cidade").constData()));
    x_.Texto(10, u"CEP", CabTexto(col("cep").constData()));
    x_.Texto(10, u"UF", CabTexto(col("uf").constData()));
    x_.Linha(10, QStringLiteral("</%1></%2>").arg(QLatin1String(ender), QLatin1String(grupo)));
}

void EscritorCte::GeraVPrest()
{
    x_.Linha(5, u"<vPrest>");
    x_.Texto(15, u"vTPrest", Dinheiro(Cab("VrCte"), QStringLiteral("vTPrest")));
    x_.Texto(15, u"vRec", Dinheiro(Cab("VrCte"), QStringLiteral("vRec")));
    for (const Linha& f : frete_) {
        x_.Linha(20, u"<Comp>");
        // The layout's component name holds 15 characters.
        x_.Texto(20, u"xNome", vb::Trim(Aparado(f.value(QStringLiteral("dspro"))).left(15)));
        x_.Texto(15, u"vComp", Dinheiro(f.value(QStringLiteral("valor")), QStringLiteral("vComp")));
        x_.Linha(20, u"</Comp>");
    }
    if (NumeroColuna(Cab("VROUT")) > 0) {
        x_.Linha(20, u"<Comp>");
        x_.Linha(20, u"<xNome>OUTROS</xNome>");
        x_.Texto(15, u"vComp", Dinheiro(Cab("VROUT"), QStringLiteral("vComp")));
        x_.Linha(20, u"</Comp>");
    }
    x_.Linha(5, u"</vPrest>");

    const QString cst = Cab("cst").toString();
    x_.Linha(5, u"<imp>");
    x_.Linha(5, u"<ICMS>");
    if (cst == QLatin1String("00")) {
        x_.Linha(10, u"<ICMS00>");
        x_.Texto(10, u"CST", vb::Trim(cst));
        x_.Texto(10, u"vBC", Dinheiro(Cab("bcicms"), QStringLiteral("vBC")));
        x_.Texto(10, u"pICMS", Dinheiro(Cab("Icms"), QStringLiteral("pICMS")));
        x_.Texto(10, u"vICMS", Dinheiro(Cab("vricms"), QStringLiteral("vICMS")));
        x_.Linha(10, u"</ICMS00>");
    } else if (cst == QLatin1String("60")) {
        for (const char16_t* l : {u"<ICMS60>", u"<CST>60</CST>", u"<vBCSTRet>0.00</vBCSTRet>", u"<vICMSSTRet>0.00</vICMSSTRet>",
                                  u"<pICMSSTRet>0.00</pICMSSTRet>", u"<vCred>0.00</vCred>", u"</ICMS60>"})
            x_.Linha(10, l);
    } else {  // 40, 41, 51: checked before writing
        x_.Linha(10, u"<ICMS45>");
        x_.Texto(10, u"CST", vb::Trim(cst));
        x_.Linha(10, u"</ICMS45>");
    }
    x_.Linha(5, u"</ICMS>");
    // The approximate tax burden: 16 % of the service, whatever the situation.
    x_.Texto(5, u"vTotTrib", ValorCabe(NumeroColuna(Cab("VrCte")) * 16 / 100, 2, 12, QStringLiteral("vTotTrib")));
    x_.Linha(5, u"</imp>");
}

void EscritorCte::GeraInfCteNorm()
{
    x_.Linha(5, u"<infCTeNorm>");
    // One cargo group for the CT-e, as the layout takes it: its value is the rows' sum, the
    // predominant product and characteristic those of the first row, one quantity per row.
    double total = 0;
    for (const Linha& c : carga_)
        total += NumeroColuna(c.value(QStringLiteral("vrcarga")));
    const Linha& primeira = carga_.front();
    x_.Linha(10, u"<infCarga>");
    x_.Texto(15, u"vCarga", ValorCabe(total, 2, 12, QStringLiteral("vCarga")));
    x_.Texto(15, u"proPred", Aparado(primeira.value(QStringLiteral("dspro"))));
    const QString outCat = vb::Trim(primeira.value(QStringLiteral("dscarga")).toString().mid(3, 15));
    if (!outCat.isEmpty())
        x_.Texto(15, u"xOutCat", outCat);
    for (const Linha& c : carga_) {
        x_.Linha(20, u"<infQ>");
        x_.Texto(25, u"cUnid", c.value(QStringLiteral("un")).toString().left(2));
        x_.Texto(25, u"tpMed", vb::Trim(c.value(QStringLiteral("dsun")).toString().left(20)));
        x_.Texto(25, u"qCarga", Quantidade(c.value(QStringLiteral("qtde")), QStringLiteral("qCarga")));
        x_.Linha(20, u"</infQ>");
    }
    x_.Linha(10, u"</infCarga>");
    // The documents group holds at least one document: without carried NF-e it is left out.
    if (!nfs_.empty()) {
        x_.Linha(5, u"<infDoc>");
        for (const Linha& n : nfs_) {
            x_.Linha(10, u"<infNFe>");
            x_.Texto(15, u"chave", Aparado(n.value(QStringLiteral("chave"))));
            // Rows kept before the dates were stored as ISO hold the date as typed.
            const QDate dt = DataDigitada(n.value(QStringLiteral("dt")).toString());
            if (dt.isValid())
                x_.Texto(15, u"dPrev", dt.toString(QStringLiteral("yyyy-MM-dd")));
            x_.Linha(10, u"</infNFe>");
        }
        x_.Linha(5, u"</infDoc>");
    }
    x_.Linha(5, QStringLiteral("<infModal versaoModal=\"") + nfe::VersaoCte() + QStringLiteral("\">"));
    x_.Linha(10, u"<rodo>");
    x_.Texto(15, u"RNTRC", rntrc_);
    x_.Linha(10, u"</rodo>");
    x_.Linha(10, u"</infModal>");
    x_.Linha(5, u"</infCTeNorm>");
}

}  // namespace

QString ArquivoPedidoCte(const QString& chave) { return chave + QStringLiteral("-cte.xml"); }
QString ArquivoAutorizadoCte(const QString& chave) { return chave + QStringLiteral("-procCTe.xml"); }

QString PastaMesAutorizadosCte(const QDate& emissao) { return mdfe::PastaMesAutorizados(emissao); }

QString DestinoPedidoCte(const QString& modo, const QString& chave)
{
    return mdfe::DestinoPorModo(modo, ArquivoPedidoCte(chave), Var.PastaValidar);
}

QString IndicadorIeTomador(const QString& ie)
{
    const QString t = ie.trimmed();
    if (t.compare(QLatin1String("ISENTO"), Qt::CaseInsensitive) == 0)
        return QStringLiteral("2");
    for (const QChar c : t)
        if (c.isDigit())
            return QStringLiteral("1");
    return QStringLiteral("9");
}

bool CstSuportado(const QString& cst)
{
    static const QStringList kSuportados{QStringLiteral("00"), QStringLiteral("40"), QStringLiteral("41"),
                                         QStringLiteral("51"), QStringLiteral("60")};
    return kSuportados.contains(cst);
}

QString MensagemSemAnulacao()
{
    return QStringLiteral("Erro! O CT-e de anulação não existe no leiaute 4.00 do CT-e, o único que a SEFAZ aceita: o "
                          "tomador registra o evento de prestação de serviço em desacordo e o emitente emite um CT-e "
                          "de substituição, que este sistema não emite.");
}

QString MensagemCstNaoConfigurado(const QString& cst)
{
    return QStringLiteral("CST ") + cst + QStringLiteral(" Ainda não configurado!");
}

std::optional<QByteArray> MontaXmlCte(db::Database& dados, db::Database& banco, const PedidoCte& p, QString* erro)
{
    try {
        EscritorCte e(dados, banco, p);
        return e.Monta();
    } catch (const Recusa& r) {
        if (erro)
            *erro = r.mensagem;
        return std::nullopt;
    } catch (const nfe::FormaRecusada& r) {
        if (erro)
            *erro = r.mensagem;
        return std::nullopt;
    }
}

ResultadoCte GeraXmlCte(db::Database& dados, db::Database& banco, const PedidoCte& p,
                        const std::function<void(const QString&)>& progresso)
{
    ResultadoCte r;
    const QString temp = fs::Folder(Var.PastaPrograma) + QStringLiteral("Temp");
    if (!Var.PastaPrograma.isEmpty() && !fs::FolderExists(temp))
        fs::CreateFolder(temp, true);
    if (progresso)
        progresso(QStringLiteral("Gerando XML...."));
    const auto cab = Linhas(banco, QStringLiteral("select Chave, dte from cte where serie = ? and ctenr = ?"), {p.serie, p.numero});
    if (cab.empty()) {
        r.erro = QStringLiteral("Erro! CTe inexistente!");
        return r;
    }
    r.chave = Aparado(cab.front().value(QStringLiteral("chave")));
    r.pastaMes = PastaMesAutorizadosCte(Data(cab.front().value(QStringLiteral("dte"))));
    r.caminho = DestinoPedidoCte(p.modo, r.chave);
    if (r.caminho.isEmpty()) {
        r.erro = QStringLiteral("Erro! Modo de geração do XML desconhecido: ") + p.modo;
        return r;
    }
    const auto xml = MontaXmlCte(dados, banco, p, &r.erro);
    if (!xml)
        return r;
    // The writer removes nothing: what earlier requests of the key left is read by the owner, at
    // the hand-over below or by its readings.
    auto grava = [&] {
        r.ok = mdfe::detail::GravaPedidoXml(r.caminho, *xml, &r.erro, p.modo);
        return r.ok;
    };
    if (p.modo != QLatin1String("N")) {
        grava();
        return r;
    }
    // Handed to the monitor under the owner's lock, and recorded as handed over with the digest
    // its protocol will echo: the CT-e waits from now until its outcome, wherever the monitor
    // moves its copy.
    const transporte::Entrega registro = transporte::EntregaDe(
        r.chave, transporte::kPedidoDocumento, 0, QString::fromLatin1(digesto::DigestoElemento(*xml, "infCte")));
    if (const Permissao recusa = EntregaSePermitida(p.serie, p.numero, Acao::Transmitir, registro, grava);
        !recusa.permitida) {
        r.ok = false;
        r.erro = recusa.Texto();
    }
    return r;
}

}  // namespace cte
