// The Settings dialog's state and its rules, without a view: what each answer changes, which
// buttons may be pressed and which message line shows.
import type { AccountSettings, LanguageOption, NotificationEmailSettings } from '../shell/contract';
import type { Failure } from '../shell/errors';

export type ActionStatus = 'idle' | 'running' | 'done';

/** An option of the language select; an unlisted one names the account's own code. */
export interface LanguageChoice extends LanguageOption {
  unlisted: boolean;
}

/**
 * The select's options: one per code, the first listed winning, and, when the account's
 * language is not listed, its code first, so that no other language looks chosen.
 */
export function languageChoices(
  languages: readonly LanguageOption[],
  language: string,
): LanguageChoice[] {
  const choices = new Map<string, LanguageChoice>();
  for (const option of languages) {
    if (!choices.has(option.code)) choices.set(option.code, { ...option, unlisted: false });
  }
  if (choices.size === 0 || choices.has(language)) return [...choices.values()];
  return [{ code: language, label: language, unlisted: true }, ...choices.values()];
}

export interface SettingsState {
  keyShown: boolean;
  accountEmail: string | null;
  notificationEmail: string;
  emailStatus: ActionStatus;
  emailError: Failure | null;
  language: string;
  languageError: Failure | null;
  languages: readonly LanguageOption[];
  photoLimit: number | null;
  photosUsed: number;
  chosenLogo: string | null;
  logoStatus: ActionStatus;
  logoAction: 'upload' | 'remove';
  logoError: Failure | null;
}

export const initialSettings: SettingsState = {
  keyShown: false,
  accountEmail: null,
  notificationEmail: '',
  emailStatus: 'idle',
  emailError: null,
  language: 'en',
  languageError: null,
  languages: [],
  photoLimit: null,
  photosUsed: 0,
  chosenLogo: null,
  logoStatus: 'idle',
  logoAction: 'upload',
  logoError: null,
};

/** Closing keeps everything but the key's visibility. */
export function closed(state: SettingsState): SettingsState {
  return { ...state, keyShown: false };
}

/** A successful account answer, applied in one step. */
export function withAccount(state: SettingsState, account: AccountSettings): SettingsState {
  return {
    ...state,
    accountEmail: account.email,
    notificationEmail: account.notificationEmail,
    emailStatus: 'idle',
    emailError: null,
    language: account.language,
    languageError: null,
    photoLimit: account.totalPhotoLimit,
    photosUsed: account.totalPhotosUsed,
  };
}

/** Typing hides the saved message; an error stays until the next save or account answer. */
export function withEmailTyped(state: SettingsState, text: string): SettingsState {
  return { ...state, notificationEmail: text, emailStatus: 'idle' };
}

export function withEmailSaved(
  state: SettingsState,
  saved: NotificationEmailSettings,
): SettingsState {
  return {
    ...state,
    accountEmail: saved.email,
    notificationEmail: saved.notificationEmail,
    emailStatus: 'done',
  };
}

export function withLogoChosen(state: SettingsState, path: string): SettingsState {
  return { ...state, chosenLogo: path, logoStatus: 'idle', logoError: null };
}

/** The usage, shown only while a limit is known: photos used over the limit (a limit of 0
 * included; the bar's maximum never falls below 1). */
export function photoUsage(state: SettingsState): { done: number; total: number } | null {
  return state.photoLimit === null ? null : { done: state.photosUsed, total: state.photoLimit };
}

export function canSaveEmail(state: SettingsState, apiKey: string): boolean {
  return apiKey.trim() !== '' && state.emailStatus !== 'running';
}

export function canRemoveLogo(state: SettingsState, apiKey: string): boolean {
  return apiKey.trim() !== '' && state.logoStatus !== 'running';
}

export function canUploadLogo(state: SettingsState, apiKey: string): boolean {
  return state.chosenLogo !== null && canRemoveLogo(state, apiKey);
}

export type ActionMessage = { kind: 'success' } | { kind: 'error'; error: unknown } | null;

/** The one line under a short action: its error while one is held, else its success once done. */
export function actionMessage(status: ActionStatus, failure: Failure | null): ActionMessage {
  if (failure) return { kind: 'error', error: failure.error };
  return status === 'done' ? { kind: 'success' } : null;
}
