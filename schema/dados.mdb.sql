-- folder: data
-- The main database: registers, invoices and the tables every workstation shares.
-- Text columns compare without regard to case, as the old database engine did.

-- Users and their per-menu rights.
CREATE TABLE usuario (
    IdUsu INTEGER PRIMARY KEY AUTOINCREMENT,
    NmUsu TEXT COLLATE NOCASE NOT NULL UNIQUE,
    SenhaHash TEXT NOT NULL DEFAULT '',
    Administrador TEXT COLLATE NOCASE NOT NULL DEFAULT 'N'
);
CREATE TABLE UsuPermi (
    IdUsu INTEGER NOT NULL,
    NmUsu TEXT COLLATE NOCASE,
    Campo TEXT COLLATE NOCASE NOT NULL,
    Valor INTEGER NOT NULL DEFAULT 0
);
CREATE UNIQUE INDEX UsuPermi_usu_campo ON UsuPermi (IdUsu, Campo);

-- ICMS rates by state, as the start-up creates them when missing: the internal rates in force
-- (data/icms-estados.tsv) and the interstate rates from SP.
CREATE TABLE Icms_Partilha (CDUF TEXT COLLATE NOCASE, UF TEXT COLLATE NOCASE, IcmsIE REAL, IcmsP REAL);
INSERT INTO Icms_Partilha VALUES
 ('12','AC',19,7),('27','AL',20.5,7),('13','AM',20,7),('16','AP',18,7),('29','BA',20.5,7),
 ('23','CE',20,7),('53','DF',20,7),('32','ES',17,7),('52','GO',19,7),('21','MA',23,7),
 ('51','MT',17,7),('50','MS',17,7),('31','MG',18,12),('15','PA',19,7),('25','PB',20,7),
 ('41','PR',19.5,12),('26','PE',20.5,7),('22','PI',22.5,7),('24','RN',20,7),('43','RS',17,12),
 ('33','RJ',20,12),('11','RO',19.5,7),('14','RR',20,7),('42','SC',17,12),('35','SP',18,18),
 ('28','SE',19,7),('17','TO',20,7);
