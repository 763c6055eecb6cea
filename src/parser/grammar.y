/* The statement grammar of relsql, one production per line, numbered as the
   generation steps in src/sqlgen/ are. ";" and the end of input are the end
   marker, so no production mentions them. */

%token IDENT REST WHERE AND LBR RBR RBR_COLON
%token DIVIDEBY UNION INTERSECT MINUS TIMES JOIN
%token EQ NE LT LE GT GE

%left UNION
%left INTERSECT
%left MINUS
%left TIMES
%left DIVIDEBY

%define lr.default-reduction consistent
%expect 0

%%

statement    : rel                                    /*  1 */
             | setexpr                                /*  2 */
             ;
rel          : relation_ref                           /*  3 */
             | restriction                            /*  4 */
             | projection                             /*  5 */
             | bracketed                              /*  6 */
             | rel where_clause                       /*  7 */
             | join_expr                              /*  8 */
             ;
relation_ref : IDENT                                  /*  9 */
             | IDENT IDENT                            /* 10 */
             ;
join_expr    : join_chain where_clause                /* 11 */
             ;
join_chain   : join_operand JOIN join_operand         /* 12 */
             | join_chain JOIN join_operand           /* 13 */
             ;
join_operand : relation_ref                           /* 14 */
             | bracketed                              /* 15 */
             ;
setexpr      : rel UNION rel                          /* 16 */
             | rel UNION setexpr                      /* 17 */
             | setexpr UNION rel                      /* 18 */
             | setexpr UNION setexpr                  /* 19 */
             | rel INTERSECT rel                      /* 20 */
             | rel INTERSECT setexpr                  /* 21 */
             | setexpr INTERSECT rel                  /* 22 */
             | setexpr INTERSECT setexpr              /* 23 */
             | rel MINUS rel                          /* 24 */
             | rel MINUS setexpr                      /* 25 */
             | setexpr MINUS rel                      /* 26 */
             | setexpr MINUS setexpr                  /* 27 */
             | rel TIMES rel                          /* 28 */
             | rel TIMES setexpr                      /* 29 */
             | setexpr TIMES rel                      /* 30 */
             | setexpr TIMES setexpr                  /* 31 */
             | rel DIVIDEBY rel                       /* 32 */
             ;
bracketed    : bracketed IDENT                        /* 35 */
             | LBR rel RBR                            /* 36 */
             | LBR setexpr RBR                        /* 38 */
             | LBR proj_spec RBR                      /* 39 */
             ;
proj_spec    : LBR field_list RBR_COLON               /* 40 */
             ;
projection   : proj_spec IDENT                        /* 41 */
             | proj_spec restriction                  /* 42 */
             | proj_spec bracketed                    /* 43 */
             | proj_spec join_expr                    /* 44 */
             ;
restriction  : REST LBR rel RBR where_clause          /* 45 */
             ;
where_clause : WHERE condition                        /* 46 */
             ;
condition    : comparison                             /* 47 */
             | condition AND comparison               /* 48 */
             ;
comparison   : IDENT EQ operand                       /* 49 */
             | IDENT NE operand                       /* 50 */
             | IDENT GT operand                       /* 51 */
             | IDENT GE operand                       /* 52 */
             | IDENT LT operand                       /* 53 */
             | IDENT LE operand                       /* 54 */
             ;
operand      : '\'' IDENT '\''                        /* 55 */
             | IDENT                                  /* 56 */
             ;
field_list   : IDENT                                  /* 57 */
             | IDENT IDENT                            /* 58 */
             | field_list ',' IDENT                   /* 59 */
             | field_list ',' IDENT IDENT             /* 60 */
             ;
