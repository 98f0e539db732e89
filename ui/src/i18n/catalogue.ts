import { en } from './en';

/** The languages that have texts; a UI language is one of them, possibly with a region. */
export const catalogueLanguages = ['fr', 'en', 'es', 'pt'] as const;
export type CatalogueLanguage = (typeof catalogueLanguages)[number];

/**
 * The shape of one language's catalogue: the English groups and keys, each holding a text. A
 * language file typed with it fails the type check when it lacks a key or has one too many.
 */
export type Catalogue = {
  readonly [Group in keyof typeof en]: { readonly [Key in keyof (typeof en)[Group]]: string };
};

type Group = keyof Catalogue;
type StoredKey = { [G in Group]: `${G}.${keyof Catalogue[G] & string}` }[Group];

// Views ask for the base key of a plural pair and pass the count; the forms themselves are not
// keys of their own.
type AskedKey<Key extends string> = Key extends `${infer Base}_one`
  ? Base
  : Key extends `${infer Base}_other`
    ? Base
    : Key;

/** Every key a view may translate, formed from the English catalogue. */
export type TranslationKey = AskedKey<StoredKey>;

/** Values for the placeholders `{{name}}` of a text; `count` also chooses the plural form. */
export type TranslationValues = Readonly<Record<string, string | number>>;

/** A catalogue lookup, `translate` or one standing in for it, for what is worded in the UI language. */
export type Translate = (key: TranslationKey, values?: TranslationValues) => string;
