// Addresses fixed when the page is built. The application build hands them in as VARAZA_*
// variables; the defaults are the production service and web site.

/** An origin as the page uses it: every trailing "/" removed, so that paths can be appended. */
export function withoutTrailingSlashes(address: string): string {
  return address.replace(/\/+$/, '');
}

function setting(value: string | undefined, fallback: string): string {
  const given = value?.trim();
  return withoutTrailingSlashes(given ? given : fallback);
}

const env = import.meta.env;

/** The service's API endpoint: the `serverUrl` of every command that talks to the service. */
export const serviceApiUrl = setting(env.VARAZA_SERVICE_API_URL, 'https://api.varaza.app');

/** The public gallery site; a share link is this, "/g/" and the gallery's access token. */
export const publicGalleryUrl = setting(
  env.VARAZA_PUBLIC_GALLERY_URL,
  'https://gallery.varaza.app',
);

/** The product's web site. */
export const websiteUrl = setting(env.VARAZA_WEBSITE_URL, 'https://varaza.app');

export type SiteLanguage = 'fr' | 'en' | 'es' | 'pt';

/** The web site's home and help pages, one row per UI language. */
export const siteLinks: Readonly<
  Record<SiteLanguage, { readonly home: string; readonly help: string }>
> = {
  fr: { home: `${websiteUrl}/fr/`, help: `${websiteUrl}/fr/aide.html` },
  en: { home: `${websiteUrl}/en/`, help: `${websiteUrl}/en/help.html` },
  es: { home: `${websiteUrl}/es/`, help: `${websiteUrl}/es/ayuda.html` },
  pt: { home: `${websiteUrl}/pt/`, help: `${websiteUrl}/pt/ajuda.html` },
};

/** The page that previews a gallery style; the Create tab appends "?style=…&lang=…". */
export const stylePreviewUrl = `${websiteUrl}/style-preview`;
