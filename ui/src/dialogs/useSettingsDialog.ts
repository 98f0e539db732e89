import type { ApiKeyStore } from '../frame/apiKeyStore';
import { useStore } from '../state/store';
import type { SettingsStore } from './settingsStore';

/** The Settings dialog as it draws: its state, the key field and its actions. */
export function useSettingsDialog(settings: SettingsStore, apiKey: ApiKeyStore) {
  const state = useStore(settings);
  const { fieldText, key } = useStore(apiKey);
  return {
    state,
    /** The key field's text as typed, and the key the buttons are judged by. */
    fieldText,
    key,
    changeKey: apiKey.change,
    close: settings.close,
    toggleKeyShown: settings.toggleKeyShown,
    typeEmail: settings.typeEmail,
    saveEmail: () => void settings.saveEmail(),
    changeLanguage: (code: string) => void settings.changeLanguage(code),
    pickLogo: () => void settings.pickLogo(),
    uploadLogo: () => void settings.uploadLogo(),
    removeLogo: () => void settings.removeLogo(),
  };
}

export type SettingsDialogModel = ReturnType<typeof useSettingsDialog>;
