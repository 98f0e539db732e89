import { siteLinks } from '../config';
import { uiBaseLanguage } from '../i18n';

/**
 * The web site's home and help pages for the UI language. A regional form of a language
 * (fr-FR, pt-BR) gets the pages of its base language, as the page's texts do.
 */
export function sitePages(): { readonly home: string; readonly help: string } {
  return siteLinks[uiBaseLanguage()];
}
